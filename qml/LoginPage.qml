import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// User name and password, the server settings, and the login errors.
Rectangle {
    id: page
    property var session
    property Theme theme: Theme {}
    color: theme.panel

    function fill() {
        if (session.backend.readSetting("login", "remember") !== "0")
            userName.text = session.backend.readSetting("login", "username")
        remember.checked = session.backend.readSetting("login", "remember") !== "0"
        if (userName.text.length > 0)
            password.forceActiveFocus()
        else
            userName.forceActiveFocus()
    }

    function submit() {
        session.backend.writeSetting("login", "remember", remember.checked ? "1" : "0")
        session.login(userName.text, password.text)
        if (!remember.checked)
            session.backend.writeSetting("login", "username", "")
    }

    Component.onCompleted: fill()

    Rectangle {
        anchors.centerIn: parent
        width: 380
        height: column.implicitHeight + 56
        radius: 10
        color: "white"
        border.color: theme.line

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 28
            spacing: 12

            Image {
                Layout.alignment: Qt.AlignHCenter
                source: "qrc:/resource/window_logo.png"
                sourceSize.height: 56
                fillMode: Image.PreserveAspectFit
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Brimlo"
                font.pixelSize: 24
                font.bold: true
                color: theme.accent
            }
            TextField {
                id: userName
                objectName: "userName"
                Layout.fillWidth: true
                placeholderText: qsTr("用户名")
                selectByMouse: true
                enabled: session.state === "out"
                onAccepted: password.forceActiveFocus()
            }
            TextField {
                id: password
                objectName: "password"
                Layout.fillWidth: true
                placeholderText: qsTr("密码")
                echoMode: TextInput.Password
                selectByMouse: true
                enabled: session.state === "out"
                onAccepted: page.submit()
            }
            RowLayout {
                CheckBox { id: remember; text: qsTr("记住用户名") }
                Item { Layout.fillWidth: true }
                Label {
                    text: qsTr("服务器设置")
                    color: theme.accent
                    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: settings.open() }
                }
            }
            Label {
                objectName: "loginError"
                Layout.fillWidth: true
                visible: session.loginError.length > 0
                text: session.loginError
                textFormat: Text.PlainText
                color: theme.danger
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "loginButton"
                Layout.fillWidth: true
                text: session.state === "web" ? qsTr("正在登录…") : qsTr("登录")
                highlighted: true
                enabled: session.state === "out"
                onClicked: page.submit()
            }
            Label {
                id: serverLabel
                Layout.fillWidth: true
                text: qsTr("OA服务器：%1").arg(session.oaAddressSetting() || qsTr("未设置"))
                textFormat: Text.PlainText
                color: theme.muted
                font.pixelSize: 11
                elide: Text.ElideMiddle
            }
        }
    }

    LoginSetting {
        id: settings
        backend: session.backend
        onAccepted: serverLabel.text = qsTr("OA服务器：%1").arg(session.oaAddressSetting() || qsTr("未设置"))
    }
}
