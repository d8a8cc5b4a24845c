#include "tools/devoa/pages.h"

namespace devoa::pages {
namespace {

const char kHead[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>%1</title>
<style>
body { font-family: sans-serif; margin: 24px; color: #223; background: #f6f8fb; }
h1 { font-size: 20px; color: #1f5fbf; }
.person { display: block; padding: 8px 10px; margin: 4px 0; background: #fff; border: 1px solid #dde3ec;
          border-radius: 6px; }
.dept { color: #778; font-size: 12px; margin-left: 8px; }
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
function send(first, second, command) {
  if (client) { client.zelk_sms(first, second, command); }
  else { document.getElementById("status").textContent = "请在 Brimlo 客户端中打开本页"; }
}
</script>
</head><body>
)";

QByteArray page(const QString& title, const QString& body) {
    return (QString::fromUtf8(kHead).arg(htmlEscaped(title)) + body + QStringLiteral("</body></html>\n"))
        .toUtf8();
}

}  // namespace

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\''), "&#39;");
}

QByteArray groupMembers(const QString& room, const QString& roomName, bool remove,
                        const QList<Person>& people) {
    const QString title = remove ? QStringLiteral("移出群成员") : QStringLiteral("添加群成员");
    QString body = QStringLiteral("<h1>%1</h1><p>群：%2</p><form id=\"people\">")
                       .arg(title, htmlEscaped(roomName.isEmpty() ? room : roomName));
    for (const Person& person : people) {
        body += QStringLiteral(
                    "<label class=\"person\"><input type=\"checkbox\" value=\"%1\" data-name=\"%2\"> %2"
                    "<span class=\"dept\">%3</span></label>")
                    .arg(htmlEscaped(person.uid), htmlEscaped(person.name), htmlEscaped(person.department));
    }
    if (people.isEmpty()) {
        body += QStringLiteral("<p>没有可选的人员。</p>");
    }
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
    return page(title, body);
}

QByteArray home(const QString& userName) {
    return page(
        QStringLiteral("OA 工作台"),
        QStringLiteral("<h1>OA 工作台</h1><p>%1，您好。这是开发用 OA 服务器的页面。</p>"
                       "<p><button class=\"secondary\" onclick=\"send('', location.href, 'CLOSEWINDOWS')\">"
                       "关闭</button></p><p id=\"status\"></p>")
            .arg(htmlEscaped(userName)));
}

QByteArray expired() {
    return page(QStringLiteral("会话已失效"),
                QStringLiteral("<h1>会话已失效</h1><p>请重新登录 Brimlo。</p>"));
}

}  // namespace devoa::pages
