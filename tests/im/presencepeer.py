#!/usr/bin/env python3
"""A standard XMPP client as a contact whose presence the client shows: logs in available, accepts
subscription requests (and asks back), then follows commands on standard input, one a line:
"away", "online" (presence), "quit" (unavailable, then logs out). Prints "ready" once logged in and
"done <command>" after each command has been sent.

Arguments: <jid with resource> <password> <port on 127.0.0.1> <CA file>
"""
import sys

import slixmpp


class PresencePeer(slixmpp.ClientXMPP):
    def __init__(self, jid, password, ca_file):
        super().__init__(jid, password)
        self.ca_certs = ca_file
        self.roster.auto_authorize = True
        self.roster.auto_subscribe = True
        self.add_event_handler("session_start", self.start)
        self.add_event_handler("failed_auth", lambda _: self.disconnect())
        self.add_event_handler("disconnected", lambda _: self.loop.stop())

    async def start(self, _event):
        await self.get_roster()
        self.send_presence()
        self.loop.add_reader(sys.stdin.fileno(), self.command)
        print("ready", flush=True)

    def command(self):
        line = sys.stdin.readline()
        word = line.strip()
        if word == "away":
            self.send_presence(pshow="away")
        elif word == "online":
            self.send_presence()
        elif word == "quit" or not line:
            self.loop.remove_reader(sys.stdin.fileno())
            self.send_presence(ptype="unavailable")
            self.disconnect()
        print("done " + word, flush=True)


def main():
    jid, password, port, ca_file = sys.argv[1:5]
    peer = PresencePeer(jid, password, ca_file)
    peer.connect(address=("127.0.0.1", int(port)))
    peer.loop.run_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
