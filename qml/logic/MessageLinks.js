.pragma library
// Web addresses in remote text: only http and https become links, everything else stays plain text.

var addressPattern = /https?:\/\/[^\s<>"'`\u3000-\u303f\uff00-\uffef]+/gi

function count(text, character) {
    return text.split(character).length - 1
}

// Punctuation that ends a sentence is not part of the address; a ")" that closes a "(" of it is.
function trimmedAddress(address) {
    var end = address.length
    while (end > 0 && ".,;:!?)]}".indexOf(address[end - 1]) >= 0) {
        var head = address.substring(0, end)
        if (address[end - 1] === ")" && count(head, "(") >= count(head, ")")) {
            break
        }
        --end
    }
    return address.substring(0, end)
}

function escapeHtml(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
}

// The text cut into plain pieces and addresses: [{ text, url }] where url is "" for plain text.
function segments(value) {
    var text = value === undefined || value === null ? "" : String(value)
    var result = []
    var last = 0
    addressPattern.lastIndex = 0
    var match
    while ((match = addressPattern.exec(text)) !== null) {
        var address = match[0]
        address = trimmedAddress(address)
        if (address.replace(/^https?:\/\//i, "").length === 0) {
            continue
        }
        if (match.index > last) {
            result.push({ text: text.substring(last, match.index), url: "" })
        }
        result.push({ text: address, url: address })
        last = match.index + address.length
        addressPattern.lastIndex = last
    }
    if (last < text.length) {
        result.push({ text: text.substring(last), url: "" })
    }
    return result
}

function hasLink(value) {
    addressPattern.lastIndex = 0
    var found = addressPattern.test(value === undefined || value === null ? "" : String(value))
    addressPattern.lastIndex = 0
    return found
}

// Rich text for a Text item with textFormat: Text.StyledText; every character of the input is escaped.
function linkedHtml(value) {
    var pieces = segments(value)
    var html = ""
    for (var i = 0; i < pieces.length; ++i) {
        var piece = escapeHtml(pieces[i].text).replace(/\n/g, "<br>")
        html += pieces[i].url ? '<a href="' + escapeHtml(pieces[i].url) + '">' + piece + "</a>" : piece
    }
    return html
}

// Only addresses this module made may be opened from a message.
function isOpenable(url) {
    return /^https?:\/\/\S+$/i.test(url === undefined || url === null ? "" : String(url))
}
