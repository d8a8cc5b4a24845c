import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import Qt.labs.platform 1.1 as Platform
import "session"
import "logic/ChatLogic.js" as Logic

// The root window. The tray calls brimlo(), about(), switchUser(), relogin(), main_quit() and
// trayIconTriggered() on it.
ApplicationWindow {
    id: root
    // The smallest window the pages are laid out for (one pane at a time); never more than the screen offers.
    minimumWidth: Math.min(Math.round(Theme.em * 20), Screen.desktopAvailableWidth)
    minimumHeight: Math.min(Math.round(Theme.em * 26), Screen.desktopAvailableHeight)
    visible: true
    palette.dark: Theme.accent
    // Also the keyboard's frame on buttons: darker, so that it shows on an accent-coloured button too.
    palette.highlight: Theme.accentDark
    // The platform adds the program's name.
    title: session.account.state === "in" ? session.account.me.name : ""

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
        backend: Backend {}
        onShakeRequested: { root.brimlo(); shake.play() }
        notifications.windowActive: root.active
        notifications.onOpenRequested: {
            root.brimlo()
            if (mainPanel.item)
                mainPanel.item.open(conversation, kind, name)
        }
        onNotice: toast.show(text)
        // Said once, when the server first names a newer version; "关于" offers the update.
        oa.onLatestVersionChanged: {
            if (Logic.compareVersions(session.oa.latestVersion, session.version) > 0)
                toast.show(qsTr("有新版本 %1，可在“关于”中更新").arg(session.oa.latestVersion))
        }
    }

    WindowPlacement {
        id: placement
        window: root
        backend: session.backend
        slot: root.windowSlot
    }

    function brimlo() {
        root.show()
        root.raise()
        root.requestActivate()
    }

    function about() {
        brimlo()
        var version = session.version
        var latest = session.oa.latestVersion
        var im = session.im
        var text = qsTr("Brimlo 桌面客户端\n版本 %1").arg(version)
        if (session.account.state === "in")
            text += "\n\n" + qsTr("心跳 %1，未应答 %2；自动重连 %3 次；登录时间 %4")
                                 .arg(im.heartbeats).arg(im.heartbeatsLost).arg(im.reconnections).arg(im.loginTime || "-")
        if (latest.length > 0 && Logic.compareVersions(latest, version) > 0) {
            updateQuestion.show(qsTr("关于Brimlo"), text + "\n\n" + qsTr("有新版本 %1，现在更新吗？").arg(latest), true)
        } else {
            session.oa.checkVersion()
            aboutDialog.show(qsTr("关于Brimlo"), text + (latest.length > 0 ? "\n" + qsTr("已是最新版本") : ""), false)
        }
    }

    function switchUser() {
        console.log("点击了切换用户")
        session.logout(true)
        brimlo()
        loginPage.chooseUser()
    }

    function relogin() {
        console.log("点击了重新登录")
        var name = session.account.loginName
        var password = session.account.typedPassword
        session.logout(false)
        brimlo()
        if (name.length > 0 && password.length > 0)
            session.login(name, password)
    }

    function main_quit() {
        placement.save()
        session.logout(true)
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
        placement.save()
        if (trayProbe.available)
            root.hide()
        else
            root.main_quit()
    }

    Component.onCompleted: {
        placement.restore()
        var language = session.backend.readSetting("def", "language")
        if (language === "en" && session.backend.lang)
            session.backend.lang.load("en")
        // A client started to switch user shows the login page; the flag is used once.
        if (session.backend.readSetting("login", "switchUser") === "1")
            session.backend.writeSetting("login", "switchUser", "0")
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: session.account.state === "in" ? 1 : 0
        LoginPage { id: loginPage; objectName: "loginPage"; session: session }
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
                backend: mainPanel.panelSession.backend
                onShowSettings: settings.open()
                onShowAbout: root.about()
                onSwitchUser: root.switchUser()
                onRelogin: root.relogin()
                onQuit: root.main_quit()
            }
            Connections {
                target: session.account
                function onStateChanged() {
                    if (session.account.state === "in")
                        mainPanel.active = true
                }
            }
        }
    }

    WindowShake { id: shake; window: root }

    Setting { id: settings; objectName: "settingsDialog"; session: session }
    MessageDailog { id: aboutDialog; objectName: "aboutDialog" }
    MessageDailog { id: updateQuestion; onConfirmed: session.oa.startUpdate() }
    // No updater on this computer: the package can still be fetched by hand.
    MessageDailog {
        id: updateByHand
        objectName: "updateByHand"
        property string address: ""
        onConfirmed: Qt.openUrlExternally(address)
        Connections {
            target: session.oa
            function onUpdaterNotStarted(address, version) {
                updateByHand.address = address
                updateByHand.show(qsTr("关于Brimlo"),
                                  qsTr("升级程序无法启动。新版本 %1 的安装包可在浏览器中下载：\n%2\n\n现在打开下载地址吗？")
                                  .arg(version).arg(address), true)
            }
        }
    }

    Toast { id: toast }
}
