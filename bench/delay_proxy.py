#!/usr/bin/env python3
"""A TCP relay on loopback that holds every chunk, in each direction, for a fixed one-way delay.

    delay_proxy.py [--listen PORT] --upstream PORT --delay MS [--verbose]

Listens on 127.0.0.1:PORT (default 0: a free port) and on [::1] at the same port where there is an
IPv6 loopback, so that a client trying "localhost" in either family goes through it, and relays each connection to 127.0.0.1:UPSTREAM. Whatever arrives
from one side is written to the other MS milliseconds later, in order; an end of stream (FIN) is
passed on the same way, after the bytes before it. A round trip through the relay thus costs 2 * MS
more than without it, which is what makes round trips countable from wall time.

The client's TCP handshake is not delayed: the kernel completes it before the relay hears of the
connection. Whoever counts round trips from wall time adds the connect by reasoning, not measurement.

Prints "listening on PORT" (the port taken) once ready; with --verbose, one line per chunk and end of stream on
standard error: milliseconds since the connection was accepted, direction, bytes.
"""
import argparse
import asyncio
import collections
import errno
import socket
import sys
import time


class Direction:
    """One way of one connection: chunks wait in a queue until their time to be written."""

    def __init__(self, name, writer, delay, log):
        self.name = name
        self.writer = writer
        self.delay = delay
        self.log = log
        self.queue = collections.deque()
        self.ready = asyncio.Event()

    def put(self, data):  # data None: the end of stream
        self.log(self.name + " in", data)
        self.queue.append((time.monotonic() + self.delay, data))
        self.ready.set()

    async def relay(self):
        while True:
            if not self.queue:
                self.ready.clear()
                await self.ready.wait()
                continue
            due, data = self.queue.popleft()
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            self.log(self.name + " out", data)
            if data is None:
                if self.writer.can_write_eof():
                    self.writer.write_eof()
                return
            self.writer.write(data)
            await self.writer.drain()


async def pump(reader, direction):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            direction.put(data)
    except (ConnectionError, OSError):
        pass
    direction.put(None)


class Relay:
    def __init__(self, upstream, delay, verbose):
        self.upstream = upstream
        self.delay = delay
        self.verbose = verbose
        self.count = 0

    async def serve(self, client_reader, client_writer):
        self.count += 1
        number = self.count
        start = time.monotonic()

        def log(what, data):
            if self.verbose:
                size = "FIN" if data is None else f"{len(data)} bytes" if data else ""
                print(f"[{number}] {1000 * (time.monotonic() - start):9.2f} ms  {what:16} {size}",
                      file=sys.stderr, flush=True)

        log("accepted", b"")
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", self.upstream)
        except OSError:
            client_writer.close()
            return
        for writer in (client_writer, server_writer):
            writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        to_server = Direction("client->server", server_writer, self.delay, log)
        to_client = Direction("server->client", client_writer, self.delay, log)
        tasks = [pump(client_reader, to_server), pump(server_reader, to_client), to_server.relay(), to_client.relay()]
        try:
            await asyncio.gather(*tasks)
        except (ConnectionError, OSError):
            pass
        finally:
            for writer in (client_writer, server_writer):
                writer.close()
            log("closed", b"")


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--listen", type=int, default=0)
    parser.add_argument("--upstream", type=int, required=True)
    parser.add_argument("--delay", type=float, required=True, help="one-way delay in milliseconds")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    relay = Relay(args.upstream, args.delay / 1000, args.verbose)
    servers = await listen(relay, args.listen)
    port = servers[0].sockets[0].getsockname()[1]
    print(f"listening on {port}", flush=True)
    await asyncio.gather(*(server.serve_forever() for server in servers))


async def listen(relay, port):
    """Listening sockets on 127.0.0.1 and, where there is one, [::1] at the same port. With port 0,
    a port free in both families, so that a client trying [::1] first reaches no one else."""
    for _ in range(20):
        first = await asyncio.start_server(relay.serve, "127.0.0.1", port)
        taken = first.sockets[0].getsockname()[1]
        try:
            return [first, await asyncio.start_server(relay.serve, "::1", taken)]
        except OSError as error:
            if not socket.has_ipv6 or error.errno == errno.EADDRNOTAVAIL:
                return [first]  # no IPv6 loopback here: clients get 127.0.0.1 only
            first.close()
            if port != 0:
                raise
    raise OSError("no port free on both 127.0.0.1 and [::1]")


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
