/*
 * Turns the library's connection error into a Chinese diagnostic text by using the numeric value
 * of the enum as an index into a fixed table. The table therefore has to keep the order of
 * gloox::ConnectionError, without gaps.
 */
#include "im/connectionerrortext.h"

namespace connectionerrortext {

QString of(gloox::ConnectionError error) {
    static const char* const texts[] = {
        "LoginServer::onlResourceBindError 不是真正的错误\n一切都很好\n",
        "LoginServer::onResourceBindError 发生流错误\n流已经关闭了\n",
        "LoginServer::onResourceBindError 输入流的版本不支持\n",
        "LoginServer::onResourceBindError 流已关闭(由服务器关闭)\n",
        "LoginServer::onResourceBindError HTTP和SOCKS5代理需要认证\n",
        "LoginServer::onResourceBindError SOCKS5代理服务器身份验证失败\n",
        "LoginServer::onResourceBindError HTTP和SOCKS5代理需要一个不受支持的认证机制\n",
        "LoginServer::onResourceBindError 发生I/O错误\n",
        "LoginServer::onResourceBindError 发生xml解析错误\n",
        "LoginServer::onResourceBindError 服务器拒绝了连接(套接字级别)\n",
        "LoginServer::onResourceBindError 解决服务器的主机名失败了\n",
        "LoginServer::onResourceBindError 内存不足\n",
        "LoginServer::onResourceBindError 认证机制的服务器提供了不支持或服务器没有提供认证机制在所有\n",
        "LoginServer::onResourceBindError 无法验证服务器的证书或TLS握手没有成功完成\n",
        "LoginServer::onResourceBindError 服务器没有提供TLS，而它被设置为必需的，或者TLS没有编译\n",
        "LoginServer::onResourceBindError 谈判/初始化压缩失败\n",
        "LoginServer::onResourceBindError 身份验证失败\n用户名/密码错误或帐户不存在\n",
        "LoginServer::onResourceBindError 用户(或更高级别的协议)请求断开连接\n",
        "LoginServer::onResourceBindError 有没有有效的连接\n",
    };
    // The table's own size gives the upper bound, so it follows when a text is added. With 19
    // texts, codes 0 to 18 have one; code 19 or a negative code gives a null QString.
    const int code = static_cast<int>(error);
    if (code < 0 || code >= static_cast<int>(sizeof texts / sizeof *texts)) {
        return QString();
    }
    return QString::fromUtf8(texts[code]);
}

}  // namespace connectionerrortext
