import QtQuick 2.15
import "../logic/ChatLogic.js" as Logic
import "../logic/MessagePreview.js" as Preview
import "../logic/Messages.js" as Messages

// Files, pictures and voice notes: uploads, downloads (one at a time in the back end), opening and
// saving received files, recording and playing voice notes, screenshots sent as pictures.
QtObject {
    id: transfers

    property var backend
    property var account
    property var im
    property var chats
    // How long an upload may go without any report.
    property int uploadIdleMs: 60000

    // uuid -> {conversation, msgType, lastActivity, path}
    property var uploads: ({})
    property bool recording: false
    // The voice note that plays (its uuid), and the one to play once it has stopped.
    property string playingVoice: ""
    property var nextVoice: null
    property double recordingSince: 0
    property int recordingSeconds: 0

    signal notice(string text)

    function localPathOf(fileUrl) {
        var text = String(fileUrl)
        if (text.indexOf("file://") === 0)
            text = decodeURIComponent(text.substring(7))
        return text
    }

    function fileSize(path) {
        return backend.fileIo && backend.fileIo.getfilesize ? Math.max(0, Number(backend.fileIo.getfilesize(path)) || 0) : 0
    }

    // ---- uploads ----------------------------------------------------------------------------------------

    property Timer uploadWatch: Timer {
        interval: Math.max(100, Math.min(5000, transfers.uploadIdleMs / 4))
        repeat: true
        running: Object.keys(transfers.uploads).length > 0
        onTriggered: transfers.failIdleUploads()
    }

    function failIdleUploads() {
        var limit = Date.now() - uploadIdleMs
        var changed = false
        for (var uuid in uploads) {
            if (uploads[uuid].lastActivity < limit) {
                chats.updateMessage(uploads[uuid].conversation, uuid, { "status": "failed" })
                delete uploads[uuid]
                changed = true
            }
        }
        if (changed)
            uploads = uploads
    }

    // The local path of a file or picture the user chooses to send; "" when none.
    function chooseFile(msgType) {
        if (!backend.upload || !backend.upload.chooseFile) {
            notice(qsTr("文件上传不可用"))
            return ""
        }
        return String(backend.upload.chooseFile(msgType))
    }

    function cancelUpload(id, uuid) {
        if (uploads[uuid] && uploads[uuid].waitingForSession)
            endUpload(uuid, "cancelled")
        else if (uploads[uuid] && backend.upload && backend.upload.cancelUpload)
            backend.upload.cancelUpload(uuid)
    }

    function endUpload(uid, status) {
        var upload = uploads[uid]
        if (!upload)
            return
        delete uploads[uid]
        uploads = uploads
        chats.updateMessage(upload.conversation, uid, { "status": status })
    }

    // msgType 1 file, 2 picture, 3 voice note.
    function sendFile(id, fileUrl, msgType) {
        if (!backend.upload || !chats.canSend(id)) {
            notice(qsTr("文件上传不可用"))
            return
        }
        var path = localPathOf(fileUrl)
        var uuid = chats.newUuid()
        var me = account.me
        var placeholder = { "type": msgType, "sendTime": chats.now(), "uuid": uuid,
                            "data": { "file_name": Logic.safeFileName(path), "file_size": fileSize(path), "file_url": "" } }
        var message = Messages.make(placeholder, true, me.name, me.uid)
        message.status = "uploading"
        message.localPath = path
        chats.addMessage(id, message)
        startUpload(id, uuid, path, msgType)
    }

    // repeated: the upload goes again after the session was renewed, and is not repeated once more.
    function startUpload(id, uuid, path, msgType, repeated) {
        uploads[uuid] = { "conversation": id, "msgType": msgType, "lastActivity": Date.now(), "path": path,
                          "sentWith": account.sessionId, "repeated": repeated === true }
        uploads = uploads
        backend.upload.start(account.oaUrl("/upload", { "kind": Logic.typeNames[msgType] }), path, account.sessionId, uuid)
    }

    // The server no longer knew the session of the upload: it goes once more with the renewed one, and
    // shows as uploading until then.
    function uploadAgainWithNewSession(uid, upload) {
        var generation = account.generation
        upload.lastActivity = Date.now()
        upload.waitingForSession = true
        uploads = uploads
        account.renewSession(upload.sentWith, function () {
            if (account.generation === generation && transfers.uploads[uid] === upload)
                transfers.startUpload(upload.conversation, uid, upload.path, upload.msgType, true)
        }, function () {
            if (transfers.uploads[uid] === upload)
                transfers.endUpload(uid, "failed")
        })
    }

    // An own file, picture or voice note that did not go out (failed or cancelled) is uploaded again as the
    // same message.
    function resend(id, uuid) {
        var message = chats.findMessage(id, uuid)
        if (!message || !Messages.canResend(message) || uploads[uuid])
            return
        if (!backend.upload || !chats.canSend(id)) {
            notice(qsTr("文件上传不可用"))
            return
        }
        chats.updateMessage(id, uuid, { "status": "uploading", "progress": 0 })
        startUpload(id, uuid, message.localPath, message.type)
    }

    // The server did not take the upload; when it no longer knew the session, the upload goes again.
    function onUploadRefused(uid, text) {
        var upload = uploads[uid]
        if (upload && !upload.repeated && account.isExpired(text))
            upload.sessionLost = true
    }

    function onUploadFailed(uid) {
        var upload = uploads[uid]
        if (upload && upload.sessionLost) {
            upload.sessionLost = false
            uploadAgainWithNewSession(uid, upload)
            return
        }
        endUpload(uid, "failed")
    }

    function onUploadProgress(sent, total, uid) {
        var upload = uploads[uid]
        if (!upload)
            return
        upload.lastActivity = Date.now()
        chats.updateMessage(upload.conversation, uid, { "progress": total > 0 ? sent / total : 0 })
    }

    function onUploadReply(msgType, code, text, uid) {
        var upload = uploads[uid]
        if (!upload)
            return
        delete uploads[uid]
        uploads = uploads
        account.acceptReply(upload.sentWith, text, null, null)
        // The reply decides what was stored: a picture the server cannot read comes back as a file.
        var kind = msgType
        var data = Logic.uploadData(text, kind)
        if (data.length === 0 || !im.connected) {
            chats.updateMessage(upload.conversation, uid, { "status": "failed" })
            return
        }
        var parsed = JSON.parse(data)
        chats.updateMessage(upload.conversation, uid, {
            "status": "", "progress": 1, "type": kind, "fileName": parsed.file_name, "fileSize": parsed.file_size,
            "fileUrl": parsed.file_url, "imgWidth": parsed.file_width || 0, "imgHeight": parsed.file_height || 0,
            "voiceTime": parsed.voice_time || 0
        })
        // The sent-file record finds the file where it was sent from, also after the next login.
        var sentAt = chats.now()
        if (backend.fileIo && backend.fileIo.writeiniSendfilenotes)
            backend.fileIo.writeiniSendfilenotes(upload.path, parsed.file_name, String(sentAt))
        // Not taken by the IM connection: it goes again as a whole, upload included.
        if (!chats.sendPayload(upload.conversation, kind, data, uid, sentAt))
            chats.updateMessage(upload.conversation, uid, { "status": "failed", "fileUrl": "" })
        chats.noteMessage(Logic.entry(upload.conversation, chats.kindOf(upload.conversation), "",
                                      Preview.content(kind, parsed), chats.now(), 0, kind))
    }

    // ---- downloads --------------------------------------------------------------------------------------

    function cacheFolder(type) {
        if (!backend.download)
            return ""
        var folder = String(backend.download.strGetFilePath(String(type)))
        if (folder.length > 0 && backend.download.isDirExist(folder))
            return folder
        return ""
    }

    // A message that has just arrived (live or from the archive): pictures from the OA server are fetched
    // at once, others on a click; a file or voice note fetched before is found in the records.
    function received(id, message) {
        if (message.type === Logic.TYPE_IMG)
            fetchPicture(id, message, false)
        else if (message.type === Logic.TYPE_FILE || message.type === Logic.TYPE_VOICE)
            findReceivedFile(id, message)
    }

    function findReceivedFile(id, message) {
        if (message.mine) {
            findSentFile(id, message)
            return
        }
        if (!backend.download || !backend.download.receivedFilePath)
            return
        var path = String(backend.download.receivedFilePath(message.payloadName, String(message.time), message.uuid))
        if (path.length > 0)
            chats.updateMessage(id, message.uuid, { "status": "done", "progress": 1, "localPath": path })
    }

    // An own file or voice note from the archive opens from where it was sent, as its record says.
    function findSentFile(id, message) {
        if (message.localPath.length > 0 || !backend.fileIo || !backend.fileIo.readiniSendfilenotes)
            return
        var path = String(backend.fileIo.readiniSendfilenotes(message.fileName, String(message.time)))
        if (path.length > 0)
            chats.updateMessage(id, message.uuid, { "localPath": path })
    }

    // path -> {conversation, uuid} of pictures on their way
    property var pictures: ({})

    // clicked: the user asked for a picture that does not come from the OA server.
    function fetchPicture(id, message, clicked) {
        if (message.mine && message.localPath.length > 0) {
            checkPictureOnDisk(id, message.uuid, message.localPath)
            return
        }
        var path = Logic.cachePath(cacheFolder(Logic.TYPE_IMG), message.uuid, message.fileName)
        if (path.length === 0)
            return
        if (fileSize(path) > 0) {
            chats.updateMessage(id, message.uuid, { "localPath": path })
            checkPictureOnDisk(id, message.uuid, path)
            return
        }
        var automatic = !backend.download.downloadPictureOnClick || Logic.fetchesWithoutClick(message.fileUrl, account.oaBaseUrl)
        if (!automatic && !clicked) {
            chats.updateMessage(id, message.uuid, { "status": "click" })
            return
        }
        pictures[path] = { "conversation": id, "uuid": message.uuid }
        chats.updateMessage(id, message.uuid, { "status": "", "localPath": path })
        if (automatic)
            backend.download.downloadPicture(message.fileUrl, path)
        else
            backend.download.downloadPictureOnClick(message.fileUrl, path)
    }

    function loadPicture(id, uuid) {
        var message = chats.findMessage(id, uuid)
        if (message && message.status === "click")
            fetchPicture(id, message, true)
    }

    // A picture already on disk is shown only within the limits a download has.
    function checkPictureOnDisk(id, uuid, path) {
        if (backend.download && backend.download.pictureWithinLimits && !backend.download.pictureWithinLimits(path))
            chats.updateMessage(id, uuid, { "status": "failed" })
    }

    function onPictureFinished(path, ok) {
        var picture = pictures[path]
        if (!picture)
            return
        delete pictures[path]
        if (!ok)
            chats.updateMessage(picture.conversation, picture.uuid, { "status": "failed" })
    }

    // Files and voice notes wait here for their turn.
    property RequestQueue downloads: RequestQueue { timeoutMs: 0 }

    function fetchFile(id, uuid) {
        var message = chats.findMessage(id, uuid)
        // A file on disk already (downloaded now or before) is not fetched again.
        if (!message || !backend.download || message.status === "downloading" || message.status === "done")
            return
        chats.updateMessage(id, uuid, { "status": "downloading", "progress": 0 })
        downloads.push({
            "conversation": id, "uuid": uuid,
            "start": function () {
                // Entries of a session that has since ended have no message any more.
                var current = chats.findMessage(id, uuid)
                if (!current)
                    return false
                var type = current.type === Logic.TYPE_VOICE ? "3" : "1"
                if (backend.download.downloadFileOfSize)
                    backend.download.downloadFileOfSize(current.fileUrl, current.fileName, type, String(current.time), id, uuid,
                                                        current.fileSize)
                else
                    backend.download.downloadFile(current.fileUrl, current.fileName, type, String(current.time), id, uuid)
                return true
            },
            "done": function (result) { transfers.downloadDone(id, uuid, result) }
        })
    }

    function downloadDone(id, uuid, result) {
        var message = chats.findMessage(id, uuid)
        if (!message)
            return
        if (result.cancelled) {
            chats.updateMessage(id, uuid, { "status": "", "progress": 0 })
            return
        }
        if (!result.ok) {
            chats.updateMessage(id, uuid, { "status": "failed" })
            return
        }
        // The record names the file as stored: a second file of the same name gets a time-stamped one.
        var path = backend.download.receivedFilePath
                ? String(backend.download.receivedFilePath(message.payloadName, String(message.time), uuid)) : ""
        if (path.length === 0) {
            var folder = cacheFolder(message.type === Logic.TYPE_VOICE ? Logic.TYPE_VOICE : Logic.TYPE_FILE)
            path = folder + Logic.safeFileName(result.name)
        }
        chats.updateMessage(id, uuid, { "status": "done", "progress": 1, "localPath": path })
        if (message.type === Logic.TYPE_VOICE)
            playVoice(id, uuid)
    }

    function onDownloadProgress(received, total) {
        var current = downloads.current
        if (current)
            chats.updateMessage(current.conversation, current.uuid, { "progress": total > 0 ? received / total : 0 })
    }

    // A download waiting for its turn is taken out of the queue; the running one is stopped by the back end.
    function cancelDownload(id, uuid) {
        var waiting = downloads.pending.filter(function (entry) { return entry.uuid !== uuid })
        if (waiting.length !== downloads.pending.length) {
            downloads.pending = waiting
            chats.updateMessage(id, uuid, { "status": "", "progress": 0 })
            return
        }
        if (downloads.current && downloads.current.uuid === uuid && backend.download.cancelDownload)
            backend.download.cancelDownload(uuid)
    }

    function openFile(id, uuid, folder) {
        var message = chats.findMessage(id, uuid)
        if (!message || !backend.download)
            return
        // A sent file, or a received one whose place the records or the download gave: exactly that path.
        if (message.localPath.length > 0) {
            backend.download.startSendfileExe(message.localPath, folder)
            return
        }
        backend.download.startExe("", cacheFolder(Logic.TYPE_FILE) + message.fileName, String(message.time), folder,
                                  message.uuid)
    }

    function savePicture(id, uuid) {
        var message = chats.findMessage(id, uuid)
        if (!message || !backend.fileIo || message.localPath.length === 0)
            return
        var target = String(backend.fileIo.savePicture(message.fileName))
        if (target.length > 0)
            backend.fileIo.copyFile(message.localPath, target, target.substring(0, target.lastIndexOf("/")))
    }

    // ---- voice notes ------------------------------------------------------------------------------------

    function startRecording() {
        if (!backend.voice || recording)
            return
        recordingSince = Date.now()
        recordingSeconds = 0
        recording = true
        backend.voice.startRecorder(String(chats.now()) + "_" + account.me.uid)
    }

    // The back end reports the running time; without that report the clock here counts.
    property Timer recordingClock: Timer {
        interval: 250
        repeat: true
        running: transfers.recording && !(transfers.backend.voice && transfers.backend.voice.recordingDuration !== undefined)
        onTriggered: transfers.recordingSeconds = Math.floor((Date.now() - transfers.recordingSince) / 1000)
    }

    function onVoiceInputMissing(reason) {
        recording = false
        notice(reason === 0 ? qsTr("没有找到麦克风，无法录音") : reason === 1 ? qsTr("录音失败，语音没有发送")
                            : qsTr("没有录到声音，语音没有发送"))
    }

    function stopRecording(id, send) {
        if (!backend.voice || !recording)
            return
        recording = false
        var path = String(backend.voice.stopRecorder(send))
        if (send && path.length > 0)
            sendFile(id, path, Logic.TYPE_VOICE)
    }

    function playVoice(id, uuid) {
        var message = chats.findMessage(id, uuid)
        if (!message)
            return
        if (!message.mine && message.status !== "done") {
            fetchFile(id, uuid)
            return
        }
        if (!backend.voice || message.localPath.length === 0)
            return
        if (playingVoice.length > 0) {
            nextVoice = { "conversation": id, "uuid": uuid }
            stopVoice()
            return
        }
        playingVoice = uuid
        backend.voice.playVoice(message.localPath)
    }

    function stopVoice() {
        if (playingVoice.length === 0)
            return
        if (backend.voice && backend.voice.stopVoice)
            backend.voice.stopVoice()
        voiceStopWatch.restart()
    }

    // A player that does not report its stop is taken as stopped, so that the notes stay playable.
    property int voiceStopWaitMs: 2000
    property Timer voiceStopWatch: Timer {
        interval: transfers.voiceStopWaitMs
        onTriggered: transfers.onVoiceStopped()
    }

    function onVoiceStopped() {
        voiceStopWatch.stop()
        playingVoice = ""
        var next = nextVoice
        nextVoice = null
        if (next)
            playVoice(next.conversation, next.uuid)
    }

    // ---- screenshots ------------------------------------------------------------------------------------

    function startScreenshot(id) {
        if (backend.shot)
            backend.shot.startShot(id)
    }

    function onScreenshot(path, id) {
        if (String(path).length > 0 && String(id).length > 0)
            sendFile(String(id), String(path), Logic.TYPE_IMG)
    }

    function clear() {
        downloads.dropPending()
        for (var uuid in uploads)
            delete uploads[uuid]
        uploads = uploads
        pictures = ({})
        recording = false
        nextVoice = null
        stopVoice()
        voiceStopWatch.stop()
        playingVoice = ""
    }

    property Connections uploadEvents: Connections {
        target: transfers.backend ? transfers.backend.upload : null
        ignoreUnknownSignals: true
        function onSigReplyMessage(msgType, code, text, uid) { transfers.onUploadReply(msgType, code, String(text), String(uid)) }
        function onSigSendFileData(sent, total, uid) { transfers.onUploadProgress(Number(sent), Number(total), String(uid)) }
        function onSigUploadFailed(uid) { transfers.onUploadFailed(String(uid)) }
        function onSigUploadRefused(uid, text) { transfers.onUploadRefused(String(uid), String(text)) }
        function onSigUploadCancelled(uid) { transfers.endUpload(String(uid), "cancelled") }
    }
    property Connections downloadEvents: Connections {
        target: transfers.backend ? transfers.backend.download : null
        ignoreUnknownSignals: true
        function onSignalDownloadProcess(received, total) { transfers.onDownloadProgress(Number(received), Number(total)) }
        function onSignalReplyFinished(code, name, jid) { transfers.downloads.finish({ "ok": true, "name": String(name) }) }
        function onSignalDownloadError() { transfers.downloads.finish({ "ok": false }) }
        function onSignalDownloadCancelled(key) {
            var current = transfers.downloads.current
            if (current && current.uuid === String(key))
                transfers.downloads.finish({ "ok": false, "cancelled": true })
        }
        function onSignalPictureFinished(path, ok) { transfers.onPictureFinished(String(path), ok) }
        function onSignalOpenFailed(path) {
            transfers.notice(qsTr("无法打开文件：%1").arg(Logic.safeFileName(String(path))))
        }
    }
    property Connections voiceEvents: Connections {
        target: transfers.backend ? transfers.backend.voice : null
        ignoreUnknownSignals: true
        function onVoiceInputMissing(reason) { transfers.onVoiceInputMissing(reason) }
        function onRecordingDurationChanged(ms) { transfers.recordingSeconds = Math.floor(Number(ms) / 1000) }
        function onPlayVoiceFailed(name) {
            transfers.nextVoice = null
            transfers.notice(qsTr("无法播放这条语音"))
        }
        function onPlayVoiceFinished() { transfers.onVoiceStopped() }
    }
    property Connections shotEvents: Connections {
        target: transfers.backend ? transfers.backend.shot : null
        ignoreUnknownSignals: true
        function onFinishPixmap(path, id) { transfers.onScreenshot(path, id) }
    }
}
