#!/usr/bin/env python3
"""Local update server for the updater tests.

Usage: https_server.py WORKDIR FIXTURES
Makes a throwaway CA and a certificate for 127.0.0.1 in WORKDIR (ca.pem is what the tests trust),
serves HTTPS and plain HTTP on free ports of 127.0.0.1 and prints "HTTPS_PORT HTTP_PORT" once ready.

Routes:
  /manifest.json?version=V&package=FILE&sig=FILE[&scheme=http][&platform=P][&notes=T]
      a release manifest offering V; the package URL points at /files/FILE on this server
  /none                 204, no update
  /bad.json             not JSON
  /redirect?to=PATH     302 to PATH on this HTTPS server; with &scheme=http to the HTTP server;
                        with &relative=1 the Location is PATH itself, relative to this server
  /files/NAME           a fixture file, with Content-Length
  /stream/NAME          a fixture file without Content-Length
  /flaky/NAME           500 on the first request, then the fixture file
  /slow/NAME            the fixture file in 20 parts, 0.15 s apart
  /big/N                N bytes of "x", with Content-Length
"""
import base64
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

workdir, fixtures = sys.argv[1], sys.argv[2]
ports = {}
flaky_seen = set()


def make_certificates():
    def run(*args):
        subprocess.run(['openssl', *args], check=True, cwd=workdir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # RSA keys: Wine's TLS refuses the handshake with some valid P-256 certificates (about one
    # pair in twenty made here), which would fail the Windows updater's tests at random.
    run('req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2',
        '-subj', '/CN=Velmo test CA', '-addext', 'basicConstraints=critical,CA:TRUE',
        '-addext', 'keyUsage=critical,keyCertSign,cRLSign', '-keyout', 'ca.key', '-out', 'ca.pem')
    run('req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1',
        '-keyout', 'server.key', '-out', 'server.csr')
    with open(os.path.join(workdir, 'server.ext'), 'w') as f:
        # Wine's certificate check compares the host with DNS names only, so 127.0.0.1 is one too.
        f.write('subjectAltName=IP:127.0.0.1,DNS:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n')
    run('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
        '-days', '2', '-extfile', 'server.ext', '-out', 'server.pem')


def fixture(name):
    path = os.path.join(fixtures, os.path.basename(name))
    with open(path, 'rb') as f:
        return f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'

    def log_message(self, *args):
        pass

    def send(self, status, body=b'', content_type='application/octet-stream', length=True, headers=()):
        self.send_response(status)
        self.send_header('Content-Type', content_type)
        if length:
            self.send_header('Content-Length', str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        q = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        try:
            if url.path == '/manifest.json':
                scheme = q.get('scheme', 'https')
                package = f"{scheme}://127.0.0.1:{ports[scheme]}/files/{q['package']}"
                if 'package_path' in q:
                    package = f"https://127.0.0.1:{ports['https']}{q['package_path']}"
                manifest = {
                    'version': q['version'],
                    'notes': q.get('notes', 'Notas de la versión'),
                    'pub_date': '2026-12-01T10:00:00Z',
                    'platforms': {
                        q.get('platform', 'linux-x86_64'): {
                            'url': package,
                            'signature': base64.b64encode(fixture(q['sig'])).decode(),
                        }
                    },
                }
                self.send(200, json.dumps(manifest).encode(), 'application/json')
            elif url.path == '/none':
                self.send(204, length=False)
            elif url.path == '/bad.json':
                self.send(200, b'{"version": "0.6.0", ', 'application/json')
            elif url.path == '/redirect':
                scheme = q.get('scheme', 'https')
                location = q['to'] if 'relative' in q else f"{scheme}://127.0.0.1:{ports[scheme]}{q['to']}"
                self.send(302, headers=[('Location', location)])
            elif url.path.startswith('/files/'):
                self.send(200, fixture(url.path[len('/files/'):]))
            elif url.path.startswith('/big/'):
                self.send(200, b'x' * int(url.path[len('/big/'):]))
            elif url.path.startswith('/stream/'):
                self.send(200, fixture(url.path[len('/stream/'):]), length=False)
            elif url.path.startswith('/slow/'):
                body = fixture(url.path[len('/slow/'):])
                self.send_response(200)
                self.send_header('Content-Type', 'application/octet-stream')
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                step = max(1, len(body) // 20 + 1)
                for start in range(0, len(body), step):
                    self.wfile.write(body[start:start + step])
                    self.wfile.flush()
                    time.sleep(0.15)
            elif url.path.startswith('/flaky/'):
                if url.path in flaky_seen:
                    self.send(200, fixture(url.path[len('/flaky/'):]))
                else:
                    flaky_seen.add(url.path)
                    self.send(500, b'try again')
            else:
                self.send(404, b'not found')
        except (KeyError, ValueError, OSError):
            self.send(400, b'bad request')


def main():
    make_certificates()
    https = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(workdir, 'server.pem'), os.path.join(workdir, 'server.key'))
    https.socket = context.wrap_socket(https.socket, server_side=True)
    plain = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    ports['https'] = https.server_address[1]
    ports['http'] = plain.server_address[1]
    threading.Thread(target=plain.serve_forever, daemon=True).start()
    print(ports['https'], ports['http'], flush=True)
    https.serve_forever()


main()
