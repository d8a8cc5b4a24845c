import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import Qt.labs.platform 1.1 as Platform
import "logic/ChatLogic.js" as Logic

// The root window. The tray calls brimlo(), about(), switchUser(), relogin(), main_quit() and
// trayIconTriggered() on it.
ApplicationWindow {
    id: root
    width: 980
    height: 660
    minimumWidth: 720
    minimumHeight: 480
    visible: true
    palette.dark: "#1f6fe0"
    palette.highlight: "#1f6fe0"
    title: session.state === "in" ? qsTr("Brimlo - %1").arg(session.me.name) : qsTr("Brimlo")

    // "--window-slot=N" places the N-th of several clients started side by side.
    readonly property int windowSlot: {
        var args = Qt.application.arguments
        for (var i = 1; i < args.length; ++i) {
            var match = /^--window-slot=(\d+)$/.exec(args[i])
            if (match)
                return parseInt(match[1], 10)
        }
        return 0
    }

    Session {
        id: session
        objectName: "session"
        onShakeRequested: { root.brimlo(); shake.restart() }
        onNotice: toast.show(text)
    }

    function brimlo() {
        root.show()
        root.raise()
        root.requestActivate()
    }

    function about() {
        brimlo()
        var text = qsTr("Brimlo 桌面客户端\n版本 %1").arg(session.version)
        if (session.latestVersion.length > 0 && Logic.compareVersions(session.latestVersion, session.version) > 0) {
            updateQuestion.show(qsTr("关于Brimlo"), text + "\n\n" + qsTr("有新版本 %1，现在更新吗？").arg(session.latestVersion), true)
        } else {
            session.checkVersion()
            aboutDialog.show(qsTr("关于Brimlo"), text + (session.latestVersion.length > 0 ? "\n" + qsTr("已是最新版本") : ""), false)
        }
    }

    function switchUser() {
        console.log("点击了切换用户")
        session.logout()
        brimlo()
    }

    function relogin() {
        console.log("点击了重新登录")
        var name = session.loginName
        var password = session.typedPassword
        session.logout()
        brimlo()
        if (name.length > 0 && password.length > 0)
            session.login(name, password)
    }

    function main_quit() {
        session.logout()
        Qt.quit()
    }

    function trayIconTriggered() {
        brimlo()
    }

    // Only asks whether the desktop has a tray; the program's own tray icon is made by the back end.
    Platform.SystemTrayIcon { id: trayProbe; visible: false }

    onClosing: {
        // Closing the window keeps the client in the tray; without a tray there is no way back, so it quits.
        close.accepted = false
        if (trayProbe.available)
            root.hide()
        else
            root.main_quit()
    }

    Component.onCompleted: {
        if (windowSlot > 1)
            root.x = Math.min(Screen.desktopAvailableWidth - width, (windowSlot - 1) * (width + 20))
        var language = session.backend.readSetting("def", "language")
        if (language === "en" && session.backend.lang)
            session.backend.lang.load("en")
        // A client started to switch user shows the login page; the flag is used once.
        if (session.backend.readSetting("login", "switchUser") === "1")
            session.backend.writeSetting("login", "switchUser", "0")
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: session.state === "in" ? 1 : 0
        LoginPage { session: session }
        // The main panel is made at the first login and kept from then on.
        Loader {
            id: mainPanel
            objectName: "mainPanel"
            // Inside the component "session" would name the panel's own property.
            readonly property var panelSession: session
            active: false
            sourceComponent: MainWindow {
                objectName: "mainWindow"
                session: mainPanel.panelSession
                onShowSettings: settings.open()
                onShowAbout: root.about()
                onSwitchUser: root.switchUser()
                onRelogin: root.relogin()
                onQuit: root.main_quit()
            }
            Connections {
                target: session
                function onStateChanged() {
                    if (session.state === "in")
                        mainPanel.active = true
                }
            }
        }
    }

    SequentialAnimation {
        id: shake
        property int origin: 0
        ScriptAction { script: shake.origin = root.x }
        NumberAnimation { target: root; property: "x"; to: shake.origin + 12; duration: 40 }
        NumberAnimation { target: root; property: "x"; to: shake.origin - 12; duration: 80 }
        NumberAnimation { target: root; property: "x"; to: shake.origin + 8; duration: 70 }
        NumberAnimation { target: root; property: "x"; to: shake.origin - 8; duration: 70 }
        NumberAnimation { target: root; property: "x"; to: shake.origin; duration: 40 }
    }

    Setting { id: settings; session: session }
    MessageDailog { id: aboutDialog }
    MessageDailog { id: updateQuestion; onConfirmed: session.startUpdate() }

    Popup {
        id: toast
        property string text: ""
        x: (root.width - width) / 2
        y: root.height - height - 40
        padding: 10
        background: Rectangle { color: "#323a46"; radius: 6; opacity: 0.92 }
        contentItem: Label { text: toast.text; textFormat: Text.PlainText; color: "white" }
        Timer { id: toastTimer; interval: 2500; onTriggered: toast.close() }
        function show(message) {
            text = message
            open()
            toastTimer.restart()
        }
    }
}
