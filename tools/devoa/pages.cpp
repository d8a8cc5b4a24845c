/*
 * Builds the portal's HTML pages and the text of notice attachments as UTF-8 bytes, from a fixed
 * table of notices and the names and people passed in. Each HTML page goes through page(), which
 * puts a body fragment behind one shared head with the styles and the script function send().
 * Buttons in the fragments call send(), which hands the command to the client over the web channel
 * or falls back to browser behaviour without one. Nothing is kept between calls, so their order is
 * free.
 */
#include "tools/devoa/pages.h"

namespace devoa::pages {
namespace {

// Template for page(): %1 is the title, %2 the hint send() shows without a channel. send() writes
// into the element with id "status", so a body whose buttons call it must contain one. The channel
// object arrives asynchronously after loading; until then client is null and commands take the
// browser path.
const char kHead[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%1</title>
<style>
body { font-family: sans-serif; margin: 24px; color: #223; background: #f6f8fb; }
h1 { font-size: 20px; color: #1f5fbf; }
h2 { font-size: 16px; color: #334; }
a.person { color: #1f5fbf; text-decoration: none; }
.person { display: block; padding: 8px 10px; margin: 4px 0; background: #fff; border: 1px solid #dde3ec;
          border-radius: 6px; }
.dept { color: #778; font-size: 12px; margin-left: 8px; }
.date { color: #778; font-size: 12px; }
button { background: #1f6fe0; color: #fff; border: 0; border-radius: 6px; padding: 8px 18px; font-size: 14px; }
button.secondary { background: #8895a7; }
</style>
<script src="qrc:///qtwebchannel/qwebchannel.js"></script>
<script>
var client = null;
window.onload = function () {
  if (typeof qt !== "undefined" && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) { client = channel.objects.interface; });
  }
};
// Outside the client's OA window (a browser tab) there is no channel: closing closes the tab where it may,
// other commands say where the page works.
function send(first, second, command) {
  if (client) { client.zelk_sms(first, second, command); return; }
  if (command === "CLOSEWINDOWS") {
    window.close();
    // A tab that has been navigated may not close itself.
    setTimeout(function () { document.getElementById("status").textContent = "本页无法自行关闭，请关闭浏览器的标签页"; }, 500);
    return;
  }
  document.getElementById("status").textContent = "%2";
}
</script>
</head><body>
)";

// elsewhere: where the page's commands work, shown when it is not in the client's OA window (a constant,
// written into a script).
QByteArray page(const QString& title, const QString& body,
                const QString& elsewhere = QStringLiteral("请在 Brimlo 的 OA 工作台窗口中使用本页")) {
    // Both values go in with one arg() call, so a title containing "%2" stays as typed. The body
    // is appended afterwards and may hold percent signs, but its data must already be escaped; the
    // title is passed plain.
    return (QString::fromUtf8(kHead).arg(htmlEscaped(title), elsewhere) + body +
            QStringLiteral("</body></html>\n"))
        .toUtf8();
}

struct Notice {
    const char* title;
    const char* date;
    const char* text;
    const char* attachment;
};

// The position decides the id, counted from 1: inserting an entry shifts the ids of those after
// it, while an appended one shows up in home() by itself.
const Notice kNotices[] = {
    {"关于年终考核的通知", "2026-12-01",
     "各部门请于本月25日前在 OA 中提交年终考核表，考核结果将于下月初公布。", "年终考核表.txt"},
    {"办公楼空调检修安排", "2026-12-10", "本周六上午 9:00 至 12:00 检修三楼空调，届时请关好门窗。",
     "检修安排.txt"},
    {"新版 OA 使用说明", "2026-12-15", "新版 OA 的审批流程已上线，使用说明见附件。", "OA使用说明.txt"},
};

// With three entries, id 3 gives kNotices[2], while 0 and 4 give nullptr. home() needs that null
// to end its loop.
const Notice* notice(int id) {
    const int count = int(sizeof(kNotices) / sizeof(kNotices[0]));
    return id >= 1 && id <= count ? &kNotices[id - 1] : nullptr;
}

}  // namespace

// toHtmlEscaped leaves the single quote alone, so it is replaced too. This comes second, or the
// entity's own ampersand would be escaped again.
QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), "&#39;");
}

QByteArray groupMembers(const QString& room, const QString& roomName, bool remove,
                        const QList<Person>& people) {
    const QString title = remove ? QStringLiteral("移出群成员") : QStringLiteral("添加群成员");
    QString body = QStringLiteral("<h1>%1</h1><p>群：%2</p><form id=\"people\">")
                       .arg(title, htmlEscaped(roomName.isEmpty() ? room : roomName));
    for (const Person& person : people) {
        // One arg() call fills all three, so a name like "%3" is not replaced by the department.
        // The name goes in twice: as the visible label and in data-name, where choose() reads it
        // back.
        body += QStringLiteral(
                    "<label class=\"person\"><input type=\"checkbox\" value=\"%1\" data-name=\"%2\"> %2"
                    "<span class=\"dept\">%3</span></label>")
                    .arg(htmlEscaped(person.uid), htmlEscaped(person.name), htmlEscaped(person.department));
    }
    if (people.isEmpty()) {
        body += QStringLiteral("<p>没有可选的人员。</p>");
    }
    // Each checked id adds itself and a comma, so an empty ids string means nothing is checked,
    // which is also the outcome for an empty list; choose() then asks for a selection and sends
    // nothing.
    body +=
        QStringLiteral(
            "</form><p><button onclick=\"choose()\">确定</button> "
            "<button class=\"secondary\" onclick=\"send('', location.href, "
            "'CLOSEWINDOWS')\">取消</button></p>"
            "<p id=\"status\"></p><script>"
            "function choose() {"
            "  var ids = '', names = [];"
            "  var boxes = document.querySelectorAll('#people input:checked');"
            "  for (var i = 0; i < boxes.length; ++i) { ids += boxes[i].value + ','; "
            "names.push(boxes[i].getAttribute('data-name')); }"
            "  if (ids === '') { document.getElementById('status').textContent = '请至少选择一人'; return; }"
            "  send(ids, names.join('、'), '%1');"
            "}</script>")
            .arg(remove ? QStringLiteral("DEL_GROUPUSER_LIST") : QStringLiteral("ADD_GROUPUSER_LIST"));
    return page(title, body, QStringLiteral("请在 Brimlo 群聊的成员菜单中打开本页（添加成员、移出成员）"));
}

QByteArray home(const QString& userName) {
    QString list;
    for (int id = 1; notice(id); ++id) {
        list += QStringLiteral(
                    "<a class=\"person\" href=\"/pages/notice?id=%1\">%2<span class=\"dept\">%3</span></a>")
                    .arg(id)
                    .arg(QString::fromUtf8(notice(id)->title), QString::fromUtf8(notice(id)->date));
    }
    return page(
        QStringLiteral("OA 工作台"),
        QStringLiteral("<h1>OA 工作台</h1><p>%1，您好。这是开发用 OA 服务器的页面。</p><h2>通知公告</h2>%2"
                       "<p><a href=\"/pages/notice?id=1\" target=\"_blank\">在新窗口中打开第一条通知</a></p>"
                       "<p><button class=\"secondary\" onclick=\"send('', location.href, 'CLOSEWINDOWS')\">"
                       "关闭</button></p><p id=\"status\"></p>")
            .arg(htmlEscaped(userName), list));
}

QByteArray noticePage(int id) {
    const Notice* shown = notice(id);
    if (!shown) {
        return QByteArray();
    }
    const QString title = QString::fromUtf8(shown->title);
    // The calls run in turn: three strings fill %1 to %3, then the id %4 and the file name %5.
    // Later calls search the text already inserted, so a notice must not contain a percent sign
    // followed by a digit.
    return page(title, QStringLiteral("<h1>%1</h1><p class=\"date\">%2</p><p>%3</p>"
                                      "<p>附件：<a href=\"/pages/attachment?id=%4\">%5</a></p>"
                                      "<p><a href=\"/pages/home\">返回工作台</a></p>")
                           .arg(htmlEscaped(title), QString::fromUtf8(shown->date),
                                htmlEscaped(QString::fromUtf8(shown->text)))
                           .arg(id)
                           .arg(htmlEscaped(QString::fromUtf8(shown->attachment))));
}

QString attachmentName(int id) {
    return notice(id) ? QString::fromUtf8(notice(id)->attachment) : QString();
}

// The content is composed from the notice itself, title, blank line, text; no file is read.
QByteArray attachment(int id) {
    const Notice* shown = notice(id);
    return shown ? (QString::fromUtf8(shown->title) + QStringLiteral("\n\n") +
                    QString::fromUtf8(shown->text) + QStringLiteral("\n"))
                       .toUtf8()
                 : QByteArray();
}

QByteArray expired() {
    return page(QStringLiteral("会话已失效"),
                QStringLiteral("<h1>会话已失效</h1><p>请重新登录 Brimlo。</p>"));
}

}  // namespace devoa::pages
