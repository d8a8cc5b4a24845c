.pragma library
// Files dropped or pasted into a conversation: which are sent, and as what.

var pictureExtensions = ["png", "jpg", "jpeg", "gif", "bmp", "webp"]

// Pictures go as pictures (type 2), everything else as a file (type 1).
function typeOf(path) {
    var name = String(path === undefined || path === null ? "" : path)
    var dot = name.lastIndexOf(".")
    var extension = dot >= 0 && dot > name.lastIndexOf("/") ? name.substring(dot + 1).toLowerCase() : ""
    return pictureExtensions.indexOf(extension) >= 0 ? 2 : 1
}

// The local files among dropped addresses (file: URLs); web addresses and the like are left out.
function localFiles(urls) {
    var result = []
    for (var i = 0; urls && i < urls.length; ++i) {
        var url = String(urls[i])
        if (/^file:\/\//i.test(url))
            result.push(url)
    }
    return result
}
