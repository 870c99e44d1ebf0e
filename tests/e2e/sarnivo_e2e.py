#!/usr/bin/python3
"""Drives the real sarnivo window from the outside.

The program runs on its own virtual display (Xvfb) with http_proxy pointing at
a loopback proxy of this script, which answers for the web search host and the
magnet host with pages made here, and with a recording stand-in for xdg-open
first on PATH. Input goes in as real X events (xdotool); what the window shows
comes back over the accessibility bus (AT-SPI), as a screen reader reads it.

Usage: sarnivo_e2e.py --app build/src/app/sarnivo [--shots DIR] SCENARIO
  results   a site search and a magnet search, rows opened by the open mode,
            the open mode switched through the menu, kept over a restart
  refused   the proxy refuses connections
  verify    the web search host answers with its verification page
  fallback  the web search host answers with its verification page and the
            second engine, Bing on a loopback server, answers with rows
  narrow    a second page of Bing's rows through 更多结果, then the filter
Run it inside a session bus of its own: dbus-run-session -- sarnivo_e2e.py ...
"""

import argparse
import base64
import ctypes
import html
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

WINDOW_TITLE = "Sarnivo V2.0"
WEB_SEARCH_HOST = "www.baidu.com"
MAGNET_HOST = "www.cilimao.info"
SITE_SOURCE = ("百度网盘", "pan.baidu.com")
MAGNET_SOURCE = "电影磁力下载"
# Both kinds of character a keyword must survive: CJK text and URL syntax.
KEYWORD = "合集 a&b"
WAIT_SECONDS = 30
BLOCKED_MESSAGE = "百度安全验证：搜索被拦截，请稍后再试，或双击此处在浏览器中打开"
# The program asks Baidu over https; the loopback proxy answers plain http
# only, so Config.ini moves Baidu there (a base address the settings allow).
BAIDU_OVER_HTTP = "[Engines]\r\nbaidu=http://www.baidu.com\r\n"


def write_config(folder, text=BAIDU_OVER_HTTP):
    with open(os.path.join(folder, "Config.ini"), "w", encoding="utf-8", newline="") as f:
        f.write(text)
SKINS = ["01.清新绿意", "02.石榴红", "03.典雅木板", "04.Vista", "05.Windows8"]


class Failure(Exception):
    pass


def die_with_parent():
    """Run in a child before it starts: end it when this script ends, even by
    SIGKILL (a test timeout), so no server or window outlives the run."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, seconds=WAIT_SECONDS):
    """Polls probe() until it returns something true; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        last = probe()
        if last:
            return last
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}")


# ---------------------------------------------------------------------------
# Pages the loopback proxy serves

def site_results():
    """Result rows of the site page: title and the engine's redirect link."""
    return [
        (f"资源合集 第{i}部 a-b", f"http://{WEB_SEARCH_HOST}/link?url=Tok{i}en-{i * 7}x")
        for i in range(1, 7)
    ]


def site_page(rows):
    # The engine's markup: the title anchor carries the redirect link, the
    # result's tools carry the title (and the link once more) as JSON.
    parts = ["<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>搜索</title></head><body>",
             "<div id=\"content_left\">"]
    for n, (title, link) in enumerate(rows, 1):
        t = html.escape(title, quote=False)
        parts.append(
            f"<div class=\"result c-container\" id=\"{n}\"><h3 class=\"t\">"
            f"<a href=\"{link}\" target=\"_blank\">{t}</a></h3>"
            f"<div class=\"c-abstract\">第 {n} 条结果的摘要</div>"
            f"<div class=\"c-tools\" data-tools='{{\"title\":\"{t}\",\"url\":\"{link}\"}}'></div>"
            "</div>")
    parts.append("</div></body></html>")
    return "".join(parts).encode()


def magnet_results():
    return [
        (f"电影 {name} 1080p", f"magnet:?xt=urn:btih:{(f'{i:x}' * 40)[:40].upper()}")
        for i, name in enumerate(["甲", "乙", "丙", "丁"], 10)
    ]


def magnet_page(rows):
    parts = ["<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><ul>"]
    for title, link in rows:
        detail = link.rsplit(":", 1)[1]
        parts.append(
            f"<li><a class=\"title\" href=\"/detail/{detail}\">{html.escape(title)}</a>"
            f"<span>大小: 2.1 GB</span> <a href=\"{link}\">磁力链接</a></li>")
    parts.append("</ul></body></html>")
    return "".join(parts).encode()


class Proxy:
    """An HTTP proxy on 127.0.0.1 that answers by host and records each request."""

    def __init__(self, pages, default=None):
        self.pages = pages  # host -> body
        self.default = default  # the body for any other host
        self.requests = []  # (request target, Host header)
        self.lock = threading.Lock()
        proxy = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                host = urllib.parse.urlsplit(self.path).hostname or self.headers.get("Host", "")
                with proxy.lock:
                    proxy.requests.append((self.path, self.headers.get("Host")))
                body = proxy.pages.get(host, proxy.default)
                status = 200 if body is not None else 404
                body = body if body is not None else b"not here"
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def targets(self):
        with self.lock:
            return list(self.requests)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def refused_url():
    """An address on 127.0.0.1 where nothing listens."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    return f"http://127.0.0.1:{port}"


# ---------------------------------------------------------------------------
# The display, the accessibility bus and the program

class Desktop:
    def __init__(self, workdir):
        self.workdir = workdir
        self.xvfb = self.a11y = None
        try:
            self._start(workdir)
        except BaseException:
            self.close()  # nothing of this run outlives it
            raise

    def _start(self, workdir):
        self.xvfb, self.display = self._start_xvfb()
        os.environ["DISPLAY"] = self.display
        # The accessibility bus of this session bus (dbus-run-session), up
        # with its registry before the program starts, so that the program
        # finds it at once and registers.
        self.a11y = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     preexec_fn=die_with_parent)
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

        def has_owner(name):
            reply = session.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "NameHasOwner",
                                      GLib.Variant("(s)", (name,)), None,
                                      Gio.DBusCallFlags.NONE, -1, None)
            return reply.unpack()[0]

        wait_for("the accessibility bus", lambda: has_owner("org.a11y.Bus"))
        Atspi.get_desktop(0).get_child_count()
        # The stand-in opener: every link it is given, one a line.
        self.bin = os.path.join(workdir, "bin")
        self.opened_log = os.path.join(workdir, "opened.txt")
        os.mkdir(self.bin)
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '{self.opened_log}'\n")
        os.chmod(opener, 0o755)

    @staticmethod
    def _display_in_use(number):
        # A server elsewhere on this machine may hold the number's abstract
        # socket without a lock file here; clients would reach that one.
        if os.path.exists(f"/tmp/.X{number}-lock"):
            return True
        with open("/proc/net/unix", encoding="utf-8", errors="replace") as f:
            return f"/tmp/.X11-unix/X{number}" in f.read()

    @classmethod
    def _start_xvfb(cls):
        rng = random.Random(os.getpid())
        for _ in range(20):
            number = rng.randrange(100, 1000)
            if cls._display_in_use(number):
                continue
            read, write = os.pipe()
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=die_with_parent)
            os.close(write)
            with os.fdopen(read) as f:
                ready = f.readline().strip()  # empty when the server gave up
            display = f":{number}"
            if ready and xvfb.poll() is None and subprocess.run(
                    ["xdotool", "getdisplaygeometry"], env={**os.environ, "DISPLAY": display},
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                return xvfb, display
            xvfb.terminate()
            xvfb.wait()
        raise Failure("no virtual display")

    def opened(self):
        try:
            with open(self.opened_log, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True)

    def close(self):
        for p in (self.a11y, self.xvfb):
            if p is None:
                continue
            p.terminate()
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()


def centre(acc):
    r = acc.get_extents(Atspi.CoordType.SCREEN)
    check(r.width > 0 and r.height > 0, f"{acc.get_role_name()} {acc.get_name()!r} has no area")
    return r.x + r.width // 2, r.y + r.height // 2


def walk(acc, depth=0):
    if acc is None or depth > 20:
        return
    yield acc
    for i in range(acc.get_child_count()):
        yield from walk(acc.get_child_at_index(i), depth + 1)


class Window:
    """The running program, seen through the accessibility bus."""

    def __init__(self, desktop, proxy_url, cwd, shots=None, extra_env=None):
        self.desktop = desktop
        self.shots = shots
        env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "BROWSER", "DEFAULT_BROWSER",
                     "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY", "all_proxy"):
            env.pop(name, None)
        env.update({
            "DISPLAY": desktop.display,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "http_proxy": proxy_url,
            # Engines at rest are kept beside the run, never in the user's state.
            "XDG_STATE_HOME": os.path.join(cwd, "state"),
            "PATH": desktop.bin + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
            "LC_ALL": "C.UTF-8",
            # Share answers and searches stay with the scenario, not in the
            # user's cache and data folders.
            "XDG_CACHE_HOME": os.path.join(cwd, "cache"),
            "XDG_DATA_HOME": os.path.join(cwd, "data"),
        })
        env.update(extra_env or {})
        self.process = subprocess.Popen([ARGS.app], cwd=cwd, env=env, preexec_fn=die_with_parent)
        RUNNING.append(self.process)
        self.app = wait_for("the program on the accessibility bus", self._find_app)
        self.frame = wait_for("the window", lambda: self.first("frame", WINDOW_TITLE))
        wait_for("the window to be laid out", lambda: self._has_area(self.frame))

    def _find_app(self):
        check(self.process.poll() is None, f"the program ended with {self.process.returncode}")
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    @staticmethod
    def _has_area(acc):
        r = acc.get_extents(Atspi.CoordType.SCREEN)
        return r.width > 0 and r.height > 0

    def all(self, role, name=None):
        self.app.clear_cache()
        return [a for a in walk(self.app)
                if a.get_role_name() == role and (name is None or a.get_name() == name)]

    def first(self, role, name=None):
        found = self.all(role, name)
        return found[0] if found else None

    def one(self, role, name=None):
        found = self.all(role, name)
        check(len(found) == 1, f"{len(found)} {role} named {name!r}")
        return found[0]

    def status(self):
        """The status bar's panels: found count, time taken, the loader's state."""
        bar = self.one("status bar")
        return [bar.get_child_at_index(i).get_name() for i in range(bar.get_child_count())]

    def status_panel(self, n):
        return self.one("status bar").get_child_at_index(n)

    def wait_status(self, what, test):
        def probe():
            check(self.process.poll() is None, "the program ended")
            panels = self.status()
            return panels if test(panels) else None
        try:
            return wait_for(what, probe)
        except Failure:
            raise Failure(f"timed out waiting for {what}; the status bar shows {self.status()}")

    def click(self, acc, double=False):
        x, y = centre(acc)
        self.desktop.xdotool("mousemove", x, y)
        if double:
            self.desktop.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        else:
            self.desktop.xdotool("click", 1)

    def search(self, keyword):
        box = self.one("text", "关键词")
        self.click(box)
        # xdotool types a character missing from the keyboard map by mapping
        # it to a spare key for a moment; a busy machine can let the program
        # read that key after the map changed back. Such a slip shows in the
        # box, so the keyword is typed again, a few times at most.
        for attempt in range(3):
            self.desktop.xdotool("key", "ctrl+a", "BackSpace")
            self.desktop.xdotool("type", "--delay", 60, keyword)
            try:
                wait_for("the keyword in the box", lambda: box.get_text(0, -1) == keyword, 5)
                break
            except Failure:
                typed = box.get_text(0, -1)
                print(f"typing attempt {attempt + 1}: the box holds {typed!r}", file=sys.stderr)
        else:
            raise Failure(f"the keyword box holds {box.get_text(0, -1)!r}, not {keyword!r}")
        self.desktop.xdotool("key", "Return")

    def sources(self):
        """The source group: the box around the source buttons."""
        return self.one("radio button", SITE_SOURCE[0]).get_parent()

    def table(self):
        return self.one("table")

    def cell(self, row, column=1):
        """Result row `row` (1-based) of the grid; the header is not a row here."""
        return self.table().get_accessible_at(row - 1, column)

    def titles(self):
        t = self.table()
        return [t.get_accessible_at(r, 1).get_name() for r in range(t.get_n_rows())]

    def menu_item(self, menu, item):
        self.click(self.one("menu item", menu))
        entry = wait_for(f"menu item {item}",
                         lambda: next((a for a in self.all("menu item", item) if self._has_area(a)
                                       and a.get_extents(Atspi.CoordType.SCREEN).y > 0), None))
        return entry

    def choose(self, menu, item):
        entry = self.menu_item(menu, item)
        self.click(entry)
        wait_for("the menu to close", lambda: not any(
            a.get_state_set().contains(Atspi.StateType.SHOWING)
            for a in self.all("menu item", item)))

    def checked(self, item):
        return self.one("menu item", item).get_state_set().contains(Atspi.StateType.CHECKED)

    def colour(self, acc):
        """The colour the screen shows inside a control's bottom right corner,
        where no child of the source group paints."""
        e = acc.get_extents(Atspi.CoordType.SCREEN)
        r = Atspi.Rect()
        r.x, r.y, r.width, r.height = e.x + e.width - 14, e.y + e.height - 12, 6, 4
        shot = subprocess.run(["import", "-window", "root", "png:-"], check=True,
                              capture_output=True).stdout
        return subprocess.run(
            ["convert", "png:-", "-crop", f"{r.width}x{r.height}+{r.x}+{r.y}", "+repage",
             "-scale", "1x1!", "-format", "%[pixel:p{0,0}]", "info:"],
            input=shot, check=True, capture_output=True).stdout.decode().strip()

    def screenshot(self, name):
        if not self.shots:
            return
        os.makedirs(self.shots, exist_ok=True)
        path = os.path.join(self.shots, name)
        window = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid),
                                 "--name", f"^{WINDOW_TITLE}$"],
                                capture_output=True, text=True).stdout.split()
        if window and shutil.which("import"):
            subprocess.run(["import", "-window", window[0], path], check=False)
            print(f"screenshot: {path}")

    def screenshot_around(self, name, margin=0):
        """The screen around the window, so that a tooltip of the window,
        which is a window of its own, shows too."""
        if not self.shots:
            return None
        os.makedirs(self.shots, exist_ok=True)
        path = os.path.join(self.shots, name)
        e = self.frame.get_extents(Atspi.CoordType.SCREEN)
        x, y = max(0, e.x - margin), max(0, e.y - margin)
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{e.width + 2 * margin}x{e.height + 2 * margin}+{x}+{y}", "+repage",
                        path], check=True)
        print(f"screenshot: {path}")
        return path

    def quit(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(10)


def read_ini(path):
    """Section Main of an INI file as a dict, names in lower case."""
    values, section = {}, None
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1].strip().lower()
            elif "=" in line and section == "main":
                key, value = line.split("=", 1)
                values[key.strip().lower()] = value.strip()
    return values


# ---------------------------------------------------------------------------
# Scenarios

def expected_site_target(keyword, domain):
    return (f"http://{WEB_SEARCH_HOST}/s?word={urllib.parse.quote(keyword, safe='')}"
            f"+site:{domain}&rn=100&lm=0&ct=0")


def expected_magnet_target(keyword):
    return f"http://{MAGNET_HOST}/list/{urllib.parse.quote(keyword, safe='')}/1"


def scenario_results(desktop, workdir):
    site, magnet = site_results(), magnet_results()
    check(len(site) != len(magnet), "the two pages must give different counts")
    proxy = Proxy({WEB_SEARCH_HOST: site_page(site), MAGNET_HOST: magnet_page(magnet)})
    cwd = os.path.join(workdir, "run")
    os.mkdir(cwd)
    ini = os.path.join(cwd, "Config.ini")
    write_config(cwd)
    try:
        w = Window(desktop, proxy.url, cwd, ARGS.shots)
        # First start: double-click mode, nothing written.
        check(w.checked("双击打开链接") and not w.checked("单击打开链接"),
              "a first start is not in double-click mode")

        # A site search for the first source.
        w.search(KEYWORD)
        w.wait_status(f"找到 {len(site)} 条结果",
                      lambda p: p[0] == f"找到 {len(site)} 条结果" and p[1].startswith("用时"))
        targets = proxy.targets()
        check(targets == [(expected_site_target(KEYWORD, SITE_SOURCE[1]), WEB_SEARCH_HOST)],
              f"site search requests: {targets}")
        check(w.titles() == [t for t, _ in site], f"grid titles: {w.titles()}")
        w.screenshot("e2e-site-results.png")

        # Double-click mode: a single press selects and opens nothing, a
        # double-click opens. The stand-in sees the opens in the order made,
        # so the single press's absence shows before the first double-click.
        w.click(w.cell(3))
        for row in (1, 2, len(site)):
            before = len(desktop.opened())
            w.click(w.cell(row), double=True)
            wait_for(f"row {row} opened", lambda: len(desktop.opened()) > before)
        opened = desktop.opened()
        check(opened == [site[0][1], site[1][1], site[-1][1]], f"opened: {opened}")

        # The magnet source: a click on it searches at once.
        w.click(w.one("radio button", MAGNET_SOURCE))
        w.wait_status(f"找到 {len(magnet)} 条结果", lambda p: p[0] == f"找到 {len(magnet)} 条结果")
        targets = proxy.targets()
        check(targets[1:] == [(expected_magnet_target(KEYWORD), MAGNET_HOST)],
              f"magnet search requests: {targets[1:]}")
        check(w.titles() == [t for t, _ in magnet], f"grid titles: {w.titles()}")

        # Single-click mode through the menu, written at once.
        with open(ini, encoding="utf-8", newline="") as f:
            check(f.read() == BAIDU_OVER_HTTP, "Config.ini written before any option changed")
        w.choose("软件设置", "单击打开链接")
        check(w.checked("单击打开链接") and not w.checked("双击打开链接"), "menu marks after switch")
        check(read_ini(ini).get("isdoubleclickopen") == "0", f"Config.ini: {read_ini(ini)}")
        desktop_before = len(desktop.opened())
        for row in (1, 2, len(magnet)):
            before = len(desktop.opened())
            w.click(w.cell(row))
            wait_for(f"magnet row {row} opened", lambda: len(desktop.opened()) > before)
        opened = desktop.opened()[desktop_before:]
        check(opened == [magnet[0][1], magnet[1][1], magnet[-1][1]], f"opened: {opened}")
        # Only a left press on a row opens it: a right click on another row
        # (which brings up the go-to menu) and a click on the header row open
        # nothing.
        before = len(desktop.opened())
        x, y = centre(w.cell(2))
        desktop.xdotool("mousemove", x, y)
        desktop.xdotool("click", 3)
        time.sleep(0.5)  # the menu is a window of its own, not read back here
        desktop.xdotool("key", "Escape")
        x, y = centre(w.cell(1))
        desktop.xdotool("mousemove", x, y - 24)
        desktop.xdotool("click", 1)
        time.sleep(1)
        stray = desktop.opened()[before:]
        check(stray == [], f"opened by other presses: {stray}")
        w.screenshot("e2e-magnet-results.png")

        # Another skin through the menu: written at once, and the window's
        # look changes (the source group's colour on the screen).
        first_skin = w.colour(w.sources())
        check(w.checked(SKINS[0]) and not w.checked(SKINS[2]), "skin marks at first start")
        w.choose("界面风格", SKINS[2])
        check(w.checked(SKINS[2]) and not w.checked(SKINS[0]), "skin marks after the switch")
        check(read_ini(ini).get("skin") == "3", f"Config.ini: {read_ini(ini)}")
        wood = wait_for("the new skin on the screen", lambda: (
            lambda c: c if c != first_skin else None)(w.colour(w.sources())))
        check(read_ini(ini).get("isdoubleclickopen") == "0", "the skin write lost the open mode")
        w.screenshot("e2e-skin-3.png")
        w.quit()

        # A restart in the same folder restores both.
        w = Window(desktop, proxy.url, cwd, ARGS.shots)
        check(w.checked("单击打开链接") and not w.checked("双击打开链接"),
              "single-click mode not restored")
        check(w.checked(SKINS[2]) and not w.checked(SKINS[0]), "skin mark not restored")
        try:
            wait_for("the restored skin on the screen", lambda: w.colour(w.sources()) == wood)
        except Failure:
            raise Failure(f"the source group shows {w.colour(w.sources())}, not {wood} as before")
        w.screenshot("e2e-restart.png")
        w.quit()
        print(f"ok: site search {len(site)} rows, magnet search {len(magnet)} rows, "
              f"{len(desktop.opened())} links opened, open mode and skin kept over a restart")
    finally:
        proxy.close()


def scenario_refused(desktop, workdir):
    write_config(workdir)
    w = Window(desktop, refused_url(), workdir, ARGS.shots)
    w.search(KEYWORD)
    panels = w.wait_status("the loader's reason", lambda p: p[2] == "无法连接服务器")
    # Still answering: the menu opens and a switch of the open mode is written.
    w.choose("软件设置", "单击打开链接")
    check(read_ini(os.path.join(workdir, "Config.ini")).get("isdoubleclickopen") == "0",
          "the window did not take a menu command after the failed search")
    w.screenshot("e2e-refused.png")
    w.quit()
    print(f"ok: refused proxy, status {panels}")


def scenario_verify(desktop, workdir):
    with open(ARGS.verify_page, "rb") as f:
        page = f.read()
    proxy = Proxy({WEB_SEARCH_HOST: page})
    # Baidu alone: once it blocked it rests, and while every engine rests the
    # one back first (Baidu) is asked again.
    write_config(workdir, "[Engines]\r\nOrder=baidu\r\nbaidu=http://www.baidu.com\r\n")
    try:
        w = Window(desktop, proxy.url, workdir, ARGS.shots)
        w.search(KEYWORD)
        panels = w.wait_status("the blocked search", lambda p: p[2] == BLOCKED_MESSAGE)
        check(panels[0] == "找到 0 条结果", f"status: {panels}")
        check(w.titles() == [], f"grid titles: {w.titles()}")
        # Still answering: a second search goes out and ends the same way.
        w.click(w.one("radio button", "华为网盘"))
        wait_for("the second request", lambda: len(proxy.targets()) == 2)
        second = proxy.targets()[1][0]
        check(second == expected_site_target(KEYWORD, "dl.vmall.com"), f"request: {second}")
        w.wait_status("the second blocked search",
                      lambda p: p[2] == BLOCKED_MESSAGE and p[0] == "找到 0 条结果")
        w.screenshot("e2e-verify.png")
        # A double-click on the message opens the blocked search in the browser.
        w.click(w.status_panel(2), double=True)
        wait_for("the blocked address opened", desktop.opened)
        check(desktop.opened() == [second], f"opened: {desktop.opened()}")
        w.quit()
        print(f"ok: verification page, status {panels}")
    finally:
        proxy.close()


def bing_results():
    """Rows of the Bing-like page: title and the destination behind Bing's redirect."""
    return [
        ("Windows 7 旗舰版 SP1 镜像合集 - 资源下载站", "https://downloads.example.org/win7/sp1-iso"),
        ("Win7 64位 纯净版 安装教程与下载", "https://guide.example.net/win7-64-install"),
        ("Windows 7 各版本 ISO 一览", "https://files.example.com/os/windows-7/"),
        ("win7 激活与补丁合集", "https://tools.example.org/win7-patches.html"),
    ]


def bing_link(target):
    coded = base64.urlsafe_b64encode(target.encode()).decode().rstrip("=")
    return f"https://www.bing.com/ck/a?!&&p=5f0e&u=a1{coded}&ntb=1"


def bing_page(rows):
    # Shaped like Bing's page: the answers in ol#b_results as li.b_algo, each
    # with its heading link, an ad among them that is no answer.
    parts = ["<!DOCTYPE html><html lang=\"zh\"><head><meta charset=\"utf-8\">"
             "<title>win7 - 搜索</title></head><body><div id=\"b_content\"><main>"
             "<ol id=\"b_results\">",
             "<li class=\"b_ad\"><h2><a href=\"https://ads.example/\">广告</a></h2></li>"]
    for title, target in rows:
        link = html.escape(bing_link(target))
        parts.append(
            f"<li class=\"b_algo\"><div class=\"b_title\"><h2><a href=\"{link}\" h=\"ID=1\">"
            f"{html.escape(title)}</a></h2></div><div class=\"b_caption\"><p>"
            f"{html.escape(title)} 的摘要</p></div></li>")
    parts.append("</ol></main></div></body></html>")
    return "".join(parts).encode()


def scenario_fallback(desktop, workdir):
    with open(ARGS.verify_page, "rb") as f:
        verify_page = f.read()
    rows = bing_results()
    proxy = Proxy({WEB_SEARCH_HOST: verify_page})
    bing = Proxy({}, default=bing_page(rows))
    try:
        with open(os.path.join(workdir, "Config.ini"), "w", encoding="utf-8") as f:
            f.write(f"[Engines]\r\nOrder=baidu,bing\r\nbaidu=http://www.baidu.com\r\n"
                    f"bing={bing.url}\r\n")
        # Baidu through the proxy, Bing's loopback server directly.
        w = Window(desktop, proxy.url, workdir, ARGS.shots, {"no_proxy": "127.0.0.1"})
        check(w.checked("百度") and not w.checked("必应"), "engine marks at start")
        w.search("win7")
        panels = w.wait_status("Bing's rows", lambda p: p[0] == f"找到 {len(rows)} 条结果")
        check(panels[2] == "来自 必应", f"status: {panels}")
        check(w.titles() == [t for t, _ in rows], f"grid titles: {w.titles()}")
        baidu_asked = [t for t, host in proxy.targets() if host == WEB_SEARCH_HOST]
        check(len(baidu_asked) == 1, f"proxy requests: {proxy.targets()}")
        bing_asked = bing.targets()
        check(len(bing_asked) == 1 and bing_asked[0][0].startswith("/search?q=win7"),
              f"Bing requests: {bing_asked}")

        # Hovering a title shows where the row leads: the destination, not
        # Bing's redirect.
        x, y = centre(w.cell(2))
        desktop.xdotool("mousemove", x - 120, y)
        tip = wait_for("the row's tooltip", lambda: next(
            (a for a in w.all("tool tip") if a.get_name() == rows[1][1]), None), 10)
        check(tip is not None, "no tooltip")
        time.sleep(0.5)  # drawn, not only mapped
        w.screenshot_around("e2e-fallback-tooltip.png")

        # Opening hands the destination to the desktop.
        w.click(w.cell(3), double=True)
        wait_for("row 3 opened", desktop.opened)
        check(desktop.opened() == [rows[2][1]], f"opened: {desktop.opened()}")
        w.quit()
        print(f"ok: Baidu checked for a human, Bing gave {len(rows)} rows, status {panels}")
    finally:
        proxy.close()
        bing.close()


class Server:
    """An HTTP server on 127.0.0.1 that answers each path with handler(path) -> (status, body)."""

    def __init__(self, handler):
        self.requests = []
        self.lock = threading.Lock()
        outer = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                with outer.lock:
                    outer.requests.append(self.path)
                status, body = handler(self.path)
                self.send_response(status)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


LIST_SOURCE = "磁力列表"
LIST_ROWS = [("Movie One 1080p", "1" * 40, "1.4 GB", "2024-03-01"),
             ("Movie Two 720p", "2" * 40, "700 MB", "2023-11-20"),
             ("Movie Three 4K", "3" * 40, "12.8 GB", "2025-07-14")]
SHARE_ROWS = [("live1", "网盘分享 正常"), ("deleted1", "网盘分享 已删除"),
              ("cancelled1", "网盘分享 已取消"), ("live2", "网盘分享 另一个")]


def list_page(rows):
    parts = ["<html><body><table>"]
    for title, hash_, size, date in rows:
        parts.append(f"<tr class=\"row\"><td><a href=\"/t/{hash_}\">{html.escape(title)}</a></td>"
                     f"<td><a href=\"magnet:?xt=urn:btih:{hash_}\">m</a></td>"
                     f"<td>{size}</td><td>{date}</td></tr>")
    parts.append("</table></body></html>")
    return "".join(parts).encode()


def share_answer(path):
    """The share service: each short id's page as the service writes it."""
    share_id = urllib.parse.urlsplit(path).path.removeprefix("/s/1")
    data = os.path.dirname(os.path.abspath(ARGS.verify_page))
    for prefix, name in (("live", "baidu-share-page-alive-2026-01.html"),
                         ("deleted", "baidu-share-page-deleted-errno145-2026-01.html"),
                         ("cancelled", "baidu-share-page-cancelled-errno-7-2026-01.html")):
        if share_id.startswith(prefix):
            with open(os.path.join(data, name), "rb") as f:
                return 200, f.read()
    return 404, b"not here"


def scenario_sources(desktop, workdir):
    share_rows = [(title, f"https://pan.baidu.com/s/1{sid}") for sid, title in SHARE_ROWS]
    bing = Server(lambda path: (200, bing_page(share_rows)))
    listing = Server(lambda path: (200, list_page(LIST_ROWS)))
    shares = Server(share_answer)
    proxy = Proxy({}, default=b"<html><body></body></html>")
    try:
        with open(os.path.join(workdir, "Config.ini"), "w", encoding="utf-8") as f:
            f.write(f"[Engines]\r\nOrder=bing\r\nbing={bing.url}\r\n"
                    f"[Shares]\r\nbaidu={shares.url}\r\n")
        with open(os.path.join(workdir, "sources.json"), "w", encoding="utf-8") as f:
            f.write("[{\"name\": \"%s\", \"url\": \"%s\", "
                    "\"paths\": {\"preset\": \"/search/{k}/{p}\"}, "
                    "\"xpath\": {\"group\": \"//tr[@class='row']\", \"name\": \"./td[1]/a\", "
                    "\"magnet\": \"./td[2]/a/@href\", \"size\": \"./td[3]\", "
                    "\"date\": \"./td[4]\"}}]" % (LIST_SOURCE, listing.url))
        w = Window(desktop, proxy.url, workdir, ARGS.shots, {"no_proxy": "127.0.0.1"})
        check(w.all("radio button")[-1].get_name() == LIST_SOURCE,
              f"sources: {[a.get_name() for a in w.all('radio button')]}")

        # A site source first: share links, their states checked.
        w.search("movie")
        w.wait_status("the share rows", lambda p: p[0] == f"找到 {len(share_rows)} 条结果")
        wait_for("every share state", lambda: all(
            not w.cell(r, 2).get_name().startswith("检查中")
            for r in range(1, len(share_rows) + 1)), 90)
        time.sleep(0.5)
        w.screenshot("e2e-share-states.png")

        # The added list source: its rows, from its own site.
        w.click(w.one("radio button", LIST_SOURCE))
        port = listing.server.server_address[1]
        panels = w.wait_status("the list rows", lambda p: p[0] == f"找到 {len(LIST_ROWS)} 条结果")
        check(panels[2] == f"来自 127.0.0.1:{port}", f"status: {panels}")
        check(w.titles() == [r[0] for r in LIST_ROWS], f"grid titles: {w.titles()}")
        check(listing.requests and listing.requests[0].startswith("/search/movie/1"),
              f"list requests: {listing.requests}")
        time.sleep(0.5)
        w.screenshot("e2e-sources-list.png")

        # The check of every source, in a window of its own.
        w.choose("软件设置", "检查搜索源…")
        total = len(w.all("radio button"))

        def check_table():
            for t in w.all("table"):
                if t.get_n_rows() == total and t.get_n_columns() == 5:
                    return t
            return None
        table = wait_for("every source checked", check_table, 60)
        names = [table.get_accessible_at(r, 0).get_name() for r in range(table.get_n_rows())]
        check(LIST_SOURCE in names, f"checked: {names}")
        row = names.index(LIST_SOURCE)
        outcome = table.get_accessible_at(row, 2).get_name()
        check(outcome == "正常", f"the list source's outcome: {outcome}")
        time.sleep(0.5)
        if ARGS.shots:
            # The screen where the check window is: it is a window of its own.
            os.makedirs(ARGS.shots, exist_ok=True)
            path = os.path.join(ARGS.shots, "e2e-check-sources.png")
            dialog = table.get_parent()
            while dialog is not None and dialog.get_role_name() not in ("dialog", "frame"):
                dialog = dialog.get_parent()
            check(dialog is not None, "no check window")
            e = dialog.get_extents(Atspi.CoordType.SCREEN)
            subprocess.run(["import", "-window", "root", "-crop",
                            f"{e.width}x{e.height}+{max(0, e.x)}+{max(0, e.y)}", "+repage", path],
                           check=True)
            print(f"screenshot: {path}")
        w.click(w.one("push button", "关闭"))
        wait_for("the check window to close", lambda: check_table() is None)
        w.quit()
        print(f"ok: {LIST_SOURCE} gave {len(LIST_ROWS)} rows; {total} sources checked")
    finally:
        bing.close()
        listing.close()
        shares.close()
        proxy.close()


def paged_results():
    """Bing's first page and its second: the second repeats a row of the first."""
    first = [(f"Windows 7 旗舰版 合集 第{i}部" if i % 2 else f"Office 2021 安装包 第{i}部",
              f"https://files.example.org/p1/{i}") for i in range(1, 13)]
    second = [(f"Win7 纯净版 镜像 第{i}部" if i % 3 else f"Office 2019 教程 第{i}部",
               f"https://files.example.org/p2/{i}") for i in range(1, 8)]
    return first, second + [first[0]]


def scenario_narrow(desktop, workdir):
    first, second = paged_results()

    def answer(path):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(path).query)
        start = int(query.get("first", ["1"])[0])
        if start == 1:
            return 200, bing_page(first)
        # Past the second page only rows already shown.
        return 200, bing_page(second if start == 11 else first[:3])

    bing = Server(answer)
    try:
        write_config(workdir, f"[Engines]\r\nOrder=bing\r\nbing={bing.url}\r\n")
        w = Window(desktop, refused_url(), workdir, ARGS.shots, {"no_proxy": "127.0.0.1"})
        w.search("win7")
        w.wait_status("the first page", lambda p: p[0] == f"找到 {len(first)} 条结果")
        more = w.one("push button", "更多结果")

        # More results: the next page's rows after the first ones, numbered
        # on, the row already listed left out.
        w.click(more)
        new = second[:-1]
        found = len(first) + len(new)
        w.wait_status("the second page", lambda p: p[0] == f"找到 {found} 条结果")
        check(w.titles() == [t for t, _ in first + new], f"grid titles: {w.titles()}")
        t = w.table()
        numbers = [t.get_accessible_at(r, 0).get_name() for r in range(t.get_n_rows())]
        check(numbers == [str(n) for n in range(1, found + 1)], f"numbers: {numbers}")
        # Bing counts its pages in tens, whatever the first one held.
        check(bing.requests[1].startswith("/search?q=win7") and "first=11" in bing.requests[1],
              f"Bing requests: {bing.requests}")

        # Scrolling to the end of the list asks for the next page as well;
        # one with nothing new ends the paging.
        w.click(w.cell(1))
        desktop.xdotool("key", "ctrl+End")
        wait_for("the end of the paging", lambda: w.first("push button", "没有更多结果"))
        check(len(bing.requests) == 3 and "first=21" in bing.requests[2],
              f"Bing requests: {bing.requests}")
        check(w.status()[0] == f"找到 {found} 条结果", f"status: {w.status()}")
        w.screenshot("e2e-paging.png")

        # The filter: Ctrl+F, words that must all be in a row, the numbers kept.
        desktop.xdotool("key", "ctrl+f")
        box = w.one("text", "筛选结果")
        desktop.xdotool("type", "--delay", 60, "office")
        wait_for("the words in the filter box", lambda: box.get_text(0, -1) == "office", 5)
        office = [n for n, (title, _) in enumerate(first + new, 1) if "Office" in title]
        w.wait_status("the narrowed list",
                      lambda p: p[0] == f"显示 {len(office)} / 找到 {found} 条结果")
        t = w.table()
        numbers = [int(t.get_accessible_at(r, 0).get_name()) for r in range(t.get_n_rows())]
        check(numbers == office, f"numbers shown: {numbers}, expected {office}")
        w.screenshot("e2e-filter.png")
        desktop.xdotool("key", "Escape")
        w.wait_status("the whole list again", lambda p: p[0] == f"找到 {found} 条结果")
        w.quit()
        print(f"ok: {len(first)} rows, {len(new)} more on the second page, the third ended it, "
              f"'office' narrowed the list to {len(office)}")
    finally:
        bing.close()


RUNNING = []  # every program started, ended at the close whatever happened

SCENARIOS = {"results": scenario_results, "refused": scenario_refused, "verify": scenario_verify,
             "fallback": scenario_fallback, "sources": scenario_sources,
             "narrow": scenario_narrow}


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--shots", help="folder for screenshots of the window")
    parser.add_argument("--verify-page", help="the verification page to serve")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    ARGS = parser.parse_args()
    ARGS.app = os.path.abspath(ARGS.app)
    workdir = tempfile.mkdtemp(prefix="sarnivo-e2e-")
    desktop = None
    try:
        desktop = Desktop(workdir)
        SCENARIOS[ARGS.scenario](desktop, workdir)
    except Failure as e:
        print(f"FAIL ({ARGS.scenario}): {e}", file=sys.stderr)
        return 1
    finally:
        for p in RUNNING:
            if p.poll() is None:
                p.kill()
                p.wait()
        if desktop:
            desktop.close()
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
