import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// User name and password, the server settings, and the login errors.
Rectangle {
    id: page
    property var session
    readonly property var account: session.account
    // A short window (800x600 at 200 %): the form without the logo and with narrower margins, so that the
    // login button is on screen without scrolling.
    readonly property bool compact: height < Theme.em * 22
    color: Theme.panel

    // The password of this run's login, kept in memory for logging in again: as long as the OA server has
    // not refused it, the same user logs in again without typing it.
    readonly property bool passwordKept: account.typedPassword.length > 0 && account.loginName.length > 0
                                         && userName.text.trim() === account.loginName

    function fill() {
        if (account.typedPassword.length > 0 && account.loginName.length > 0)
            userName.text = account.loginName
        else if (session.backend.readSetting("login", "remember") !== "0")
            userName.text = session.backend.readSetting("login", "username")
        remember.checked = session.backend.readSetting("login", "remember") !== "0"
        if (passwordKept)
            loginButton.forceActiveFocus()
        else if (userName.text.length > 0)
            password.forceActiveFocus()
        else
            userName.forceActiveFocus()
    }

    // Switching user: the name shown is the last user's, ready to be typed over.
    function chooseUser() {
        userName.selectAll()
        userName.forceActiveFocus()
    }

    function submit() {
        session.backend.writeSetting("login", "remember", remember.checked ? "1" : "0")
        session.login(userName.text, passwordKept ? account.typedPassword : password.text)
        if (!remember.checked)
            session.backend.writeSetting("login", "username", "")
    }

    Component.onCompleted: fill()

    // Once logged in, the password is no longer in the form: whoever logs in next finds it empty.
    property string shownState: "out"
    Connections {
        target: page.account
        function onStateChanged() {
            var state = page.account.state
            if (state === "in")
                password.text = ""
            else if (state === "out" && page.shownState === "in")
                page.fill()
            page.shownState = state
        }
        // Most often the password was wrong: typing replaces it.
        function onLoginErrorChanged() {
            if (page.account.loginError.length > 0 && page.account.state === "out") {
                password.selectAll()
                password.forceActiveFocus()
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + (page.compact ? Theme.gap : Theme.em) * 2)
        clip: true

        Rectangle {
            id: card
            anchors.centerIn: parent
            width: Math.min(Theme.em * 22, page.width - Theme.em * 2)
            height: column.implicitHeight + column.anchors.margins * 2
            radius: Theme.radius * 1.5
            color: "white"
            border.color: Theme.line

            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: page.compact ? Theme.gap : Theme.em * 1.5
                spacing: page.compact ? Theme.gap / 2 : Theme.gap

                // Drawn from its SVG at the screen's pixel density: sharp at any scale.
                Image {
                    objectName: "logo"
                    visible: !page.compact
                    Layout.alignment: Qt.AlignHCenter
                    source: "qrc:/resource/logo.svg"
                    sourceSize.width: Theme.em * 3
                    sourceSize.height: Theme.em * 3
                    fillMode: Image.PreserveAspectFit
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Brimlo"
                    font.pixelSize: Theme.em * 1.4
                    font.bold: true
                    color: Theme.accent
                }
                TextField {
                    id: userName
                    objectName: "userName"
                    Layout.fillWidth: true
                    placeholderText: qsTr("用户名")
                    Accessible.name: placeholderText
                    selectByMouse: true
                    enabled: page.account.state === "out"
                    onAccepted: password.forceActiveFocus()
                }
                TextField {
                    id: password
                    objectName: "password"
                    visible: !page.passwordKept
                    Layout.fillWidth: true
                    placeholderText: qsTr("密码")
                    Accessible.name: placeholderText
                    echoMode: TextInput.Password
                    selectByMouse: true
                    enabled: page.account.state === "out"
                    onAccepted: page.submit()
                }
                RowLayout {
                    objectName: "passwordKept"
                    visible: page.passwordKept
                    Layout.fillWidth: true
                    spacing: Theme.gap
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("使用本次登录的密码")
                        textFormat: Text.PlainText
                        color: Theme.muted
                        wrapMode: Text.Wrap
                    }
                    LinkLabel {
                        objectName: "otherPassword"
                        text: qsTr("输入密码")
                        color: Theme.accent
                        enabled: page.account.state === "out"
                        onClicked: {
                            page.account.typedPassword = ""
                            password.forceActiveFocus()
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Theme.gap
                    CheckBox { id: remember; text: qsTr("记住用户名") }
                    LinkLabel {
                        height: remember.height
                        verticalAlignment: Text.AlignVCenter
                        text: qsTr("服务器设置")
                        color: Theme.accent
                        onClicked: settings.open()
                    }
                }
                Label {
                    objectName: "loginError"
                    Layout.fillWidth: true
                    visible: page.account.loginError.length > 0
                    text: page.account.loginError
                    textFormat: Text.PlainText
                    color: Theme.danger
                    wrapMode: Text.Wrap
                }
                Button {
                    id: loginButton
                    objectName: "loginButton"
                    Layout.fillWidth: true
                    text: page.account.state === "web" ? qsTr("正在登录…") : qsTr("登录")
                    highlighted: true
                    enabled: page.account.state === "out"
                    onClicked: page.submit()
                }
                // A server that takes its time need not be waited for.
                Button {
                    objectName: "cancelLogin"
                    Layout.fillWidth: true
                    visible: page.account.state === "web"
                    text: qsTr("取消登录")
                    flat: true
                    onClicked: {
                        page.account.failLogin("")
                        password.forceActiveFocus()
                    }
                }
                Label {
                    id: serverLabel
                    Layout.fillWidth: true
                    property string address: page.account.oaAddressSetting()
                    text: qsTr("OA服务器：%1").arg(address || qsTr("未设置"))
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.smallFont
                    elide: Text.ElideMiddle
                }
            }
        }
    }

    LoginSetting {
        id: settings
        objectName: "loginSettings"
        backend: page.session.backend
        onAccepted: serverLabel.address = page.account.oaAddressSetting()
    }
}
