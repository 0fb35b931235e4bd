#!/usr/bin/python3
"""Sorts the CPU-clock samples of `perf script -F comm,ip,sym,dso` (recorded with call stacks) into the
stages of a run and prints a Markdown table of each stage's share, for bench/run.

Usage: perf_stages.py LABEL=SCRIPT-FILE[:CPU-MS] ...

With CPU-MS (the median CPU time of one run) each share is also given in milliseconds. A sample goes
to the first stage that any frame of its stack matches, so the order of STAGES matters: a lazy trust
lookup made during the handshake counts as trust, a page fault taken while relocating as loading.
"""
import re
import sys

FRAME = re.compile(r"^\s+[0-9a-f]+ (.*) \((.*)\)\s*$")


def has(stack, *names):
    return any(f in names for f, _ in stack)


def has_prefix(stack, *prefixes):
    return any(f.startswith(prefixes) for f, _ in stack)


def has_part(stack, *parts):
    return any(p in f for f, _ in stack for p in parts)


def in_transfer(stack):
    """The program's exchange, or curl's transfer in the curl command."""
    return has(stack, "curl_easy_perform", "curl_multi_perform") or has_part(stack, "HttpTransport::Exchange")


def tls_library(stack):
    return any("libssl" in d or "libcrypto" in d for _, d in stack)


STAGES = [
    ("process start (kernel: exec, ELF loading)",
     lambda s: has(s, "__x64_sys_execve", "bprm_execve", "load_elf_binary")),
    ("process end (kernel: exit, unmapping)",
     lambda s: has(s, "do_exit", "do_group_exit", "__x64_sys_exit_group", "exit_mmap")),
    ("dynamic loading (mapping, relocation, symbol binding, library constructors; with their page faults)",
     lambda s: has(s, "_dl_start", "_dl_start_user", "dl_main", "_dl_map_object", "_dl_relocate_object",
                   "_dl_init", "_dl_sysdep_start", "_dl_map_object_deps", "_dl_lookup_symbol_x", "_dl_fixup")
     or "ld-linux" in s[-1][1]),
    ("exit handlers (destructors, OpenSSL clean-up)",
     lambda s: has(s, "__run_exit_handlers", "_dl_fini", "OPENSSL_cleanup")),
    ("trust set-up (our store; curl: reading the CA file)",
     lambda s: has_part(s, "RateClient::RateClient", "TrustStore") or
     has(s, "X509_STORE_load_file_ex", "X509_load_cert_crl_file_ex", "PEM_X509_INFO_read_bio_ex")),
    ("OpenSSL and curl initialisation (config, providers, random seeding, TLS context)",
     lambda s: has_prefix(s, "OPENSSL_init", "RAND_", "SSL_CTX_new") or
     has(s, "curl_global_init", "curl_easy_init", "ERR_load_strings_const", "__pthread_once_slow")),
    ("TLS handshake and record layer",
     lambda s: has(s, "SSL_do_handshake", "SSL_connect", "SSL_read", "SSL_write") or (in_transfer(s) and tls_library(s))),
    ("HTTP exchange (sockets, gunzip; in curl, its transfer)",
     lambda s: in_transfer(s) or has_part(s, "rates::GetLatest", "rates::detail::Send", "inflate")),
    ("decoding and printing", lambda s: has_part(s, "rates::Decode", "report::", "table::", "textwidth::", "app::")),
]


def samples(path):
    stack = None
    for line in open(path, errors="replace"):
        if not line.strip():
            if stack:
                yield stack
            stack = None
        elif not line[0].isspace():
            stack = []
        elif stack is not None:
            m = FRAME.match(line)
            if m:
                stack.append((m.group(1), m.group(2)))
    if stack:
        yield stack


def classify(stack):
    for name, rule in STAGES:
        if rule(stack):
            return name
    if "kernel" in stack[0][1]:
        return "other kernel work (page faults and system calls whose user stack was lost)"
    return "other user code (stack lost)"


def main():
    columns = []
    for arg in sys.argv[1:]:
        label, spec = arg.split("=", 1)
        path, _, cpu = spec.partition(":")
        counts, total = {}, 0
        for stack in samples(path):
            stage = classify(stack)
            counts[stage] = counts.get(stage, 0) + 1
            total += 1
        columns.append((label, counts, total, float(cpu) if cpu else None))
    order = [name for name, _ in STAGES] + [
        "other kernel work (page faults and system calls whose user stack was lost)", "other user code (stack lost)"]
    print("| stage | " + " | ".join(label for label, *_ in columns) + " |")
    print("|---|" + "---:|" * len(columns))
    print("| samples | " + " | ".join(str(total) for _, _, total, _ in columns) + " |")
    for stage in order:
        cells = []
        for _, counts, total, cpu in columns:
            n = counts.get(stage, 0)
            share = 100.0 * n / total if total else 0.0
            cells.append("–" if n == 0 else f"{share:.0f}%" + (f" ({share * cpu / 100:.1f} ms)" if cpu else ""))
        if any(c != "–" for c in cells):
            print(f"| {stage} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
