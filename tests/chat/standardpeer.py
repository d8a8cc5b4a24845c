#!/usr/bin/env python3
"""A standard XMPP client as the other side: logs in, sends a chat state and a receipt (both without a
body), then one message with the body "marker", and logs out.

Arguments: <jid> <password> <port on 127.0.0.1> <CA file> <recipient jid>
"""
import sys

import slixmpp


class StandardPeer(slixmpp.ClientXMPP):
    def __init__(self, jid, password, ca_file, recipient):
        super().__init__(jid, password)
        self.ca_certs = ca_file
        self.recipient = recipient
        self.sent = False
        self.register_plugin("xep_0085")  # chat states
        self.register_plugin("xep_0184")  # delivery receipts
        self.add_event_handler("session_start", self.start)
        self.add_event_handler("failed_auth", lambda _: self.disconnect())

    async def start(self, _event):
        self.send_presence()
        composing = self.make_message(mto=self.recipient, mtype="chat")
        composing["chat_state"] = "composing"
        composing.send()
        receipt = self.make_message(mto=self.recipient, mtype="chat")
        receipt["receipt"] = "m-1"
        receipt.send()
        self.send_message(mto=self.recipient, mbody="marker", mtype="chat")
        self.sent = True
        self.disconnect()


def main():
    jid, password, port, ca_file, recipient = sys.argv[1:6]
    peer = StandardPeer(jid, password, ca_file, recipient)
    peer.connect(address=("127.0.0.1", int(port)))
    peer.process(forever=False)
    return 0 if peer.sent else 1


if __name__ == "__main__":
    sys.exit(main())
