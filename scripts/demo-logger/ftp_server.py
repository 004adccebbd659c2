"""The demo's FTP server: serves ROOT on 127.0.0.1:PORT to the user "demo" (password "demo-pw").

usage: ftp_server.py ROOT PORT"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

root, port = sys.argv[1], int(sys.argv[2])
config_logging(level=logging.WARNING)
authorizer = DummyAuthorizer()
authorizer.add_user("demo", "demo-pw", root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPServer(("127.0.0.1", port), FTPHandler).serve_forever()
