<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Account</name>
    <message>
        <source>无法连接OA服务器，请检查网络设置</source>
        <translation>Cannot reach the OA server; please check the network settings</translation>
    </message>
    <message>
        <source>请输入用户名和密码</source>
        <translation>Please enter user name and password</translation>
    </message>
    <message>
        <source>请先设置OA服务器地址</source>
        <translation>Please set the OA server address first</translation>
    </message>
    <message>
        <source>该账号已在本机登录（或上次没有正常退出）。再次点击登录仍然登录。</source>
        <translation>This account is already logged in on this computer (or did not log out last time). Click Log in again to go ahead.</translation>
    </message>
    <message>
        <source>登录服务不可用</source>
        <translation>The login service is not available</translation>
    </message>
    <message>
        <source>OA服务器的回复无法识别</source>
        <translation>The OA server's reply was not understood</translation>
    </message>
    <message>
        <source>用户名或密码错误</source>
        <translation>Wrong user name or password</translation>
    </message>
    <message>
        <source>与OA服务器的会话已失效</source>
        <translation>The session with the OA server has expired</translation>
    </message>
</context>
<context>
    <name>AdvancedSetting</name>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>China</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>语言选择</source>
        <translation>Selected</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
</context>
<context>
    <name>ChatTransferFile</name>
    <message>
        <source>选择图片</source>
        <translation>Choose a picture</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose a file</translation>
    </message>
    <message>
        <source>图片 (*.png *.jpg *.jpeg *.bmp *.gif)</source>
        <translation>Pictures (*.png *.jpg *.jpeg *.bmp *.gif)</translation>
    </message>
    <message>
        <source>所有文件 (*)</source>
        <translation>All files (*)</translation>
    </message>
</context>
<context>
    <name>ChatView</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>添加成员</source>
        <translation>Add members</translation>
    </message>
    <message>
        <source>移出成员</source>
        <translation>Remove members</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>截图</source>
        <translation>Screenshot</translation>
    </message>
    <message>
        <source>发送语音</source>
        <translation>Send voice note</translation>
    </message>
    <message>
        <source>语音</source>
        <translation>Voice</translation>
    </message>
    <message>
        <source>抖动</source>
        <translation>Shake</translation>
    </message>
    <message>
        <source>输入消息，Enter 发送，Shift+Enter 换行</source>
        <translation>Type a message: Enter sends, Shift+Enter starts a new line</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>成员</source>
        <translation>Members</translation>
    </message>
    <message>
        <source>正在录音 %1″</source>
        <translation>Recording %1″</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>查找聊天记录</source>
        <translation>Find in this chat</translation>
    </message>
    <message>
        <source>表情</source>
        <translation>Emoji</translation>
    </message>
    <message>
        <source>查看成员</source>
        <translation>Members</translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation>Send a file</translation>
    </message>
    <message>
        <source>发送图片</source>
        <translation>Send a picture</translation>
    </message>
    <message>
        <source>录制语音</source>
        <translation>Record a voice note</translation>
    </message>
    <message>
        <source>发送抖动</source>
        <translation>Send a shake</translation>
    </message>
    <message>
        <source>输入消息</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离开</source>
        <translation>Away</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>消息记录</source>
        <translation>Messages</translation>
    </message>
</context>
<context>
    <name>ConnectionBanner</name>
    <message>
        <source>未连接到即时通讯服务器，%1 秒后重新连接</source>
        <translation>Not connected to the IM server; connecting again in %1 s</translation>
    </message>
    <message>
        <source>即时通讯不可用</source>
        <translation>Instant messaging is not available</translation>
    </message>
    <message>
        <source>无法解析即时通讯服务器地址</source>
        <translation>The IM server address cannot be resolved</translation>
    </message>
    <message>
        <source>正在连接即时通讯服务器…</source>
        <translation>Connecting to the IM server…</translation>
    </message>
    <message>
        <source>立即重连</source>
        <translation>Reconnect now</translation>
    </message>
</context>
<context>
    <name>Contacts</name>
    <message>
        <source>个性签名已保存</source>
        <translation>Signature saved</translation>
    </message>
    <message>
        <source>个性签名保存失败</source>
        <translation>The signature could not be saved</translation>
    </message>
</context>
<context>
    <name>ConversationDelegate</name>
    <message>
        <source>%1，%2条未读</source>
        <translation>%1, %2 unread</translation>
    </message>
</context>
<context>
    <name>Conversations</name>
    <message>
        <source>Brimlo - %1条未读消息</source>
        <translation type="obsolete">Brimlo - %1 unread messages</translation>
    </message>
    <message>
        <source>聊天功能不可用</source>
        <translation>Chat is not available</translation>
    </message>
    <message>
        <source>即时通讯未连接，消息未发送</source>
        <translation>Not connected to the IM server: the message was not sent</translation>
    </message>
    <message>
        <source>%1条未读消息</source>
        <translation>%1 unread</translation>
    </message>
</context>
<context>
    <name>DaySeparator</name>
    <message>
        <source>今天</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>昨天</source>
        <translation>Yesterday</translation>
    </message>
    <message>
        <source>%1月%2日</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>%1年%2月%3日</source>
        <translation>%2/%3/%1</translation>
    </message>
</context>
<context>
    <name>DesktopNotifications</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>GroupCreate</name>
    <message>
        <source>创建群</source>
        <translation>New group</translation>
    </message>
    <message>
        <source>群名称</source>
        <translation>Group name</translation>
    </message>
    <message>
        <source>选择成员</source>
        <translation>Choose members</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>GroupMembers</name>
    <message>
        <source>群主</source>
        <translation>Owner</translation>
    </message>
    <message>
        <source>管理员</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <source>成员</source>
        <translation>Member</translation>
    </message>
    <message>
        <source>访客</source>
        <translation>Visitor</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message numerus="yes">
        <source>%n 位成员</source>
        <translation>
            <numerusform>%n member</numerusform>
            <numerusform>%n members</numerusform>
        </translation>
    </message>
    <message>
        <source>你是群主</source>
        <translation>you are the owner</translation>
    </message>
    <message>
        <source>你是管理员</source>
        <translation>you are an administrator</translation>
    </message>
    <message>
        <source>你是成员</source>
        <translation>you are a member</translation>
    </message>
    <message>
        <source>你是访客</source>
        <translation>you are a visitor</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
</context>
<context>
    <name>Groups</name>
    <message>
        <source>即时通讯未连接，无法创建群</source>
        <translation>Not connected to the IM server: the group cannot be created</translation>
    </message>
</context>
<context>
    <name>HistorySearchBar</name>
    <message>
        <source>查找聊天记录</source>
        <translation>Find in this chat</translation>
    </message>
    <message>
        <source>无结果</source>
        <translation>No results</translation>
    </message>
    <message>
        <source>%1/%2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>关闭查找</source>
        <translation>Close search</translation>
    </message>
</context>
<context>
    <name>JumpToLatest</name>
    <message>
        <source>回到最新消息（%1条新消息）</source>
        <translation>Back to the newest message (%1 new)</translation>
    </message>
    <message>
        <source>回到最新消息</source>
        <translation>Back to the newest message</translation>
    </message>
</context>
<context>
    <name>LoginPage</name>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>记住用户名</source>
        <translation>Remember user name</translation>
    </message>
    <message>
        <source>服务器设置</source>
        <translation>Server settings</translation>
    </message>
    <message>
        <source>正在登录…</source>
        <translation>Logging in…</translation>
    </message>
    <message>
        <source>取消登录</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>OA服务器：%1</source>
        <translation>OA server: %1</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>not set</translation>
    </message>
    <message>
        <source>使用本次登录的密码</source>
        <translation>Using the password of this login</translation>
    </message>
    <message>
        <source>输入密码</source>
        <translation>Enter password</translation>
    </message>
</context>
<context>
    <name>LoginSetting</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>服务器设置</source>
        <translation>Server settings</translation>
    </message>
    <message>
        <source>OA地址</source>
        <translation>OA address</translation>
    </message>
    <message>
        <source>未填写OA地址时按所选网络使用下面的地址：</source>
        <translation>Without an OA address, the address of the chosen network is used:</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>内网</source>
        <translation>Inner network</translation>
    </message>
    <message>
        <source>外网</source>
        <translation>Outer network</translation>
    </message>
    <message>
        <source>测试网</source>
        <translation>Test network</translation>
    </message>
    <message>
        <source>内网地址</source>
        <translation>Inner network address</translation>
    </message>
    <message>
        <source>外网地址</source>
        <translation>Outer network address</translation>
    </message>
    <message>
        <source>测试网地址</source>
        <translation>Test network address</translation>
    </message>
</context>
<context>
    <name>MainBottomOperating</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>OA工作台</source>
        <translation>OA workbench</translation>
    </message>
    <message>
        <source>创建群</source>
        <translation>New group</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>MainTopOperating</name>
    <message>
        <source>编辑个性签名</source>
        <translation>Edit your signature</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>正在连接…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>菜单</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>离开</source>
        <translation>Away</translation>
    </message>
    <message>
        <source>隐身</source>
        <translation>Invisible</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>消息 (%1)</source>
        <translation>Chats (%1)</translation>
    </message>
    <message>
        <source>消息</source>
        <translation>Chats</translation>
    </message>
    <message>
        <source>联系人</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>群组</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>还没有会话</source>
        <translation>No conversations yet</translation>
    </message>
    <message>
        <source>还没有群组</source>
        <translation>No groups yet</translation>
    </message>
    <message>
        <source>选择一个会话开始聊天</source>
        <translation>Choose a conversation to start chatting</translation>
    </message>
    <message>
        <source>搜索联系人、群组和会话 (Ctrl+F)</source>
        <translation>Search contacts, groups and chats (Ctrl+F)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>会话列表</source>
        <translation>Conversations</translation>
    </message>
    <message>
        <source>联系人列表</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>群组列表</source>
        <translation>Groups</translation>
    </message>
</context>
<context>
    <name>MenuPage</name>
    <message>
        <source>切换用户</source>
        <translation>Switch user</translation>
    </message>
    <message>
        <source>重新登录</source>
        <translation>Log in again</translation>
    </message>
    <message>
        <source>关于Brimlo</source>
        <translation>About Brimlo</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离开</source>
        <translation>Away</translation>
    </message>
    <message>
        <source>隐身</source>
        <translation>Invisible</translation>
    </message>
    <message>
        <source>隐身（服务器不支持）</source>
        <translation>Invisible (not offered by the server)</translation>
    </message>
</context>
<context>
    <name>MessageBubble</name>
    <message>
        <source>（消息过长，只显示了开头）</source>
        <translation>(The message is too long: only its start is shown)</translation>
    </message>
    <message>
        <source>你发送了一个窗口抖动</source>
        <translation>You sent a shake</translation>
    </message>
    <message>
        <source>%1 发送了一个窗口抖动</source>
        <translation>%1 sent a shake</translation>
    </message>
    <message>
        <source>正在发送 %1%</source>
        <translation>Sending %1%</translation>
    </message>
    <message>
        <source>发送失败</source>
        <translation>Not sent</translation>
    </message>
    <message>
        <source>已发送</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>图片加载中…</source>
        <translation>Loading picture…</translation>
    </message>
    <message>
        <source>查看原图</source>
        <translation>View full size</translation>
    </message>
    <message>
        <source>另存为…</source>
        <translation>Save as…</translation>
    </message>
    <message>
        <source>重新发送</source>
        <translation>Send again</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>下载中…</source>
        <translation>Downloading…</translation>
    </message>
    <message>
        <source>重新下载</source>
        <translation>Download again</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>%1″ 语音</source>
        <translation>%1″ voice note</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>图片下载失败</source>
        <translation>Picture not received</translation>
    </message>
    <message>
        <source>点击加载图片
%1</source>
        <translation>Click to load the picture
%1</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>已送达</source>
        <translation>Delivered</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MessageDailog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>MessagePreview</name>
    <message>
        <source>[文件]</source>
        <translation>[File]</translation>
    </message>
    <message>
        <source>[图片]</source>
        <translation>[Picture]</translation>
    </message>
    <message>
        <source>[语音]</source>
        <translation>[Voice message]</translation>
    </message>
    <message>
        <source>[窗口抖动]</source>
        <translation>[Shake]</translation>
    </message>
    <message>
        <source>[群通知]</source>
        <translation>[Group notice]</translation>
    </message>
</context>
<context>
    <name>NetworkSetting</name>
    <message>
        <source>网络选择</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>内网</source>
        <translation>Inner network</translation>
    </message>
    <message>
        <source>外网</source>
        <translation>Outer network</translation>
    </message>
    <message>
        <source>测试网</source>
        <translation>Test network</translation>
    </message>
    <message>
        <source>当前OA地址：%1</source>
        <translation>Current OA address: %1</translation>
    </message>
    <message>
        <source>填写了OA地址时网络选择不起作用；新的选择在下次登录时生效。</source>
        <translation>The network choice applies when no OA address is set; it takes effect at the next login.</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>Saved</translation>
    </message>
</context>
<context>
    <name>NotificationSetting</name>
    <message>
        <source>新消息提醒</source>
        <translation>New messages</translation>
    </message>
    <message>
        <source>桌面通知</source>
        <translation>Desktop notifications</translation>
    </message>
    <message>
        <source>消息提示音</source>
        <translation>Message sound</translation>
    </message>
    <message>
        <source>正在查看的会话不提醒。</source>
        <translation>No alert for the conversation on screen.</translation>
    </message>
</context>
<context>
    <name>Notifications</name>
    <message>
        <source>[文件]</source>
        <translation type="obsolete">[File]</translation>
    </message>
    <message>
        <source>[图片]</source>
        <translation type="obsolete">[Picture]</translation>
    </message>
    <message>
        <source>[语音]</source>
        <translation type="obsolete">[Voice message]</translation>
    </message>
    <message>
        <source>[抖动]</source>
        <translation type="obsolete">[Shake]</translation>
    </message>
    <message>
        <source>[群通知]</source>
        <translation type="obsolete">[Group notice]</translation>
    </message>
</context>
<context>
    <name>OaPages</name>
    <message>
        <source>添加群成员</source>
        <translation>Add group members</translation>
    </message>
    <message>
        <source>移出群成员</source>
        <translation>Remove group members</translation>
    </message>
    <message>
        <source>OA工作台</source>
        <translation>OA workbench</translation>
    </message>
</context>
<context>
    <name>PaneTab</name>
    <message>
        <source>%1，%2条未读</source>
        <translation>%1, %2 unread</translation>
    </message>
</context>
<context>
    <name>PersonalizedSignature</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>修改个性签名</source>
        <translation>Edit signature</translation>
    </message>
    <message>
        <source>写点什么吧</source>
        <translation>Write something</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SearchResults</name>
    <message>
        <source>搜索结果</source>
        <translation>Search results</translation>
    </message>
    <message>
        <source>没有找到</source>
        <translation>Nothing found</translation>
    </message>
</context>
<context>
    <name>SelfdomSetting</name>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>文件保存位置</source>
        <translation>Where files are saved</translation>
    </message>
    <message>
        <source>默认：文档文件夹</source>
        <translation>Default: the documents folder</translation>
    </message>
    <message>
        <source>浏览…</source>
        <translation>Browse…</translation>
    </message>
    <message>
        <source>选择文件保存位置</source>
        <translation>Choose where files are saved</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>Saved</translation>
    </message>
</context>
<context>
    <name>Setting</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>个人</source>
        <translation>Personal</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>通知</source>
        <translation>Notices</translation>
    </message>
</context>
<context>
    <name>Transfers</name>
    <message>
        <source>文件上传不可用</source>
        <translation>File upload is not available</translation>
    </message>
    <message>
        <source>没有找到麦克风，无法录音</source>
        <translation>No microphone found: cannot record</translation>
    </message>
    <message>
        <source>录音失败，语音没有发送</source>
        <translation>Recording failed; the voice note was not sent</translation>
    </message>
    <message>
        <source>没有录到声音，语音没有发送</source>
        <translation>No sound was recorded; the voice note was not sent</translation>
    </message>
    <message>
        <source>无法打开文件：%1</source>
        <translation>Cannot open the file: %1</translation>
    </message>
    <message>
        <source>无法播放这条语音</source>
        <translation>This voice note cannot be played</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Brimlo 桌面客户端
版本 %1</source>
        <translation>Brimlo desktop client
Version %1</translation>
    </message>
    <message>
        <source>关于Brimlo</source>
        <translation>About Brimlo</translation>
    </message>
    <message>
        <source>有新版本 %1，现在更新吗？</source>
        <translation>Version %1 is available. Update now?</translation>
    </message>
    <message>
        <source>已是最新版本</source>
        <translation>This is the newest version</translation>
    </message>
    <message>
        <source>心跳 %1，未应答 %2；自动重连 %3 次；登录时间 %4</source>
        <translation>Heartbeats %1, unanswered %2; reconnected %3 times; logged in at %4</translation>
    </message>
    <message>
        <source>升级程序无法启动。新版本 %1 的安装包可在浏览器中下载：
%2

现在打开下载地址吗？</source>
        <translation>The updater could not be started. The package of version %1 can be downloaded in your browser:
%2

Open the download address now?</translation>
    </message>
    <message>
        <source>有新版本 %1，可在“关于”中更新</source>
        <translation>Version %1 is available: update it under “About”</translation>
    </message>
</context>
<context>
    <name>Avatar</name>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>离开</source>
        <translation>Away</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
</context>
<context>
    <name>OaSessionBanner</name>
    <message>
        <source>与OA服务器的会话已失效</source>
        <translation>The session with the OA server has expired</translation>
    </message>
    <message>
        <source>重新登录</source>
        <translation>Log in again</translation>
    </message>
</context>
</TS>
