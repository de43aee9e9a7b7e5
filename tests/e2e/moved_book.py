"""An address book that has moved on its own server, behind a Basic login: /umgezogen/ answers
301 to /kunden/, which serves the vCard file given. Anything without the login gets 401.
usage: moved_book.py PORT USER:PASSWORD VCARD_FILE"""
import base64
import http.server
import sys

port, login, cards = int(sys.argv[1]), sys.argv[2], sys.argv[3]
expected = "Basic " + base64.b64encode(login.encode()).decode()


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.headers.get("Authorization") != expected:
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="buch"')
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/umgezogen/":
            self.send_response(301)
            self.send_header("Location", "/kunden/")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            with open(cards, "rb") as file:
                body = file.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/vcard")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)


http.server.HTTPServer(("127.0.0.1", port), Handler).serve_forever()
