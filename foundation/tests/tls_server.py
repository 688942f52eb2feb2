#!/usr/bin/env python3
"""A TLS server on 127.0.0.1 with a freshly made self-signed certificate, for
tests of a client that must refuse it.

    tls_server.py <port file> <seconds>

Writes the port it listens on to <port file>, and one line per connection to
<port file>.log: the request line, or "no handshake". Ends after <seconds>, or
as soon as <port file>.stop exists, and then removes <port file>.
"""
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import time


def main():
    port_file, lifetime = sys.argv[1], float(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                        "-days", "1", "-keyout", key, "-out", cert], check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    listener.settimeout(0.1)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.replace(port_file + ".tmp", port_file)
    deadline = time.monotonic() + lifetime
    with open(port_file + ".log", "a") as log:
        while time.monotonic() < deadline and not os.path.exists(port_file + ".stop"):
            try:
                connection, _ = listener.accept()
            except socket.timeout:
                continue
            connection.settimeout(2)
            try:
                with context.wrap_socket(connection, server_side=True) as tls:
                    request = tls.recv(65536)
                    log.write(request.split(b"\r\n")[0].decode("latin-1") + "\n")
                    tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK")
            except (ssl.SSLError, OSError):
                log.write("no handshake\n")
            finally:
                connection.close()
            log.flush()
    os.remove(port_file)


if __name__ == "__main__":
    main()
