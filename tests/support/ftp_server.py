#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for the web poster's tests.

Usage: ftp_server.py ROOT USER PASSWORD [REFUSED_NAME]

Binds port 0 (passive data ports on 127.0.0.1 as well), gives USER full rights on ROOT and
prints the port on its first line. A file stored under the name REFUSED_NAME is answered 550.
Runs until it is ended.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    logging.basicConfig(level=logging.WARNING)
    root, user, password = sys.argv[1:4]
    refused = sys.argv[4] if len(sys.argv) > 4 else None

    class Handler(FTPHandler):
        def ftp_STOR(self, file, mode="w"):
            if refused and os.path.basename(file) == refused:
                self.respond("550 Refused by the test.")
                return
            return FTPHandler.ftp_STOR(self, file, mode)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.banner = "test server ready"
    server = FTPServer(("127.0.0.1", 0), Handler)
    server.max_cons = 16
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
