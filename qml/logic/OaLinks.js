.pragma library
.import "ChatLogic.js" as Logic
// Links to the organisation's OA server open in the client's browser with the user's own session.

// Whether the address is a page of the OA server at oaBaseUrl (same scheme, host and port).
function isOaPage(address, oaBaseUrl) {
    var own = Logic.origin(oaBaseUrl)
    return own.length > 0 && Logic.isHttpUrl(address) && Logic.origin(address) === own
}

// The path of a web address ("/" when it names none), without query and fragment; "" when it is not one.
function pathOf(address) {
    var match = /^https?:\/\/[^\/?#]*([^?#]*)/i.exec(String(address || "").trim())
    return match ? (match[1].length > 0 ? match[1] : "/") : ""
}

// Whether the address shows the page at pageAddress: same origin and path, whatever the query says.
function samePage(address, pageAddress) {
    var own = Logic.origin(pageAddress)
    return own.length > 0 && Logic.isHttpUrl(address) && Logic.origin(address) === own
        && pathOf(address) === pathOf(pageAddress)
}

// The address with the user's session as its JSESSIONID1 query parameter. A session id already in the
// address (someone else's) is taken out first: the browser reads the first one it finds.
function withSession(address, sessionId) {
    var text = String(address)
    var hash = text.indexOf("#")
    var fragment = hash >= 0 ? text.substring(hash) : ""
    var head = hash >= 0 ? text.substring(0, hash) : text
    var question = head.indexOf("?")
    var path = question >= 0 ? head.substring(0, question) : head
    var query = question >= 0 ? head.substring(question + 1).split("&") : []
    query = query.filter(function (part) { return part.length > 0 && !/^JSESSIONID1(=|$)/i.test(part) })
    query.push("JSESSIONID1=" + encodeURIComponent(sessionId))
    return path + "?" + query.join("&") + fragment
}
