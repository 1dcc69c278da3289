#!/usr/bin/env bash
# qsdump html --style terminal on the guide, looked at in a real browser: headless Chromium,
# driven through chromedriver with plain WebDriver calls from python3. Loads
# index.html, checks the window's colours and that every link names a page of
# the site, takes a screenshot, follows a link and checks where it led, then
# takes a screenshot of that page too; then the same for the UTF-8 fixture,
# whose accented letters, arrows and box corners must come out as they were
# written. Needs the chromium and chromium-driver packages; not run by CTest.
# Usage: bash html_browser_check.sh [BUILD_DIR [OUT_DIR]]
# (exit 0: pass; the screenshots are left in OUT_DIR, /tmp/qs_html_browser).
set -u
build=${1:-build}
out=${2:-/tmp/qs_html_browser}
src=$(cd "$(dirname "$0")/../.." && pwd)
for program in chromium chromedriver python3; do
    command -v "$program" >/dev/null || { echo "html_browser_check: $program missing"; exit 1; }
done
if [ ! -x "$build/qsdump" ] || [ ! -f "$build/quillscope.hlp" ]; then
    echo "html_browser_check: build $build first"
    exit 1
fi
mkdir -p "$out"
site=$out/site glyphs=$out/glyphs
rm -rf "$site" "$glyphs"
"$build/qsdump" html --style terminal "$build/quillscope.hlp" "$site" || { echo "html_browser_check: qsdump html failed"; exit 1; }
if ! "$build/qsmake" -q "$src/tests/fixtures/compiler/utf8.src" "$out/utf8.hlp" >/dev/null ||
    ! "$build/qsdump" html --style terminal "$out/utf8.hlp" "$glyphs"; then
    echo "html_browser_check: the UTF-8 fixture failed"
    exit 1
fi

port=$((20000 + $$ % 10000))
chromedriver --port="$port" >"$out/chromedriver.log" 2>&1 &
driver=$!
trap 'kill "$driver" 2>/dev/null; wait "$driver" 2>/dev/null' EXIT

python3 - "$port" "$site" "$glyphs" "$out" <<'PY'
import base64, json, os, sys, time, urllib.error, urllib.request

port, site, glyphs, out = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), sys.argv[4]
base = f"http://127.0.0.1:{port}"
element_key = "element-6066-11e4-a52e-4f735466cecf"
failures = []

def call(method, path, body=None):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=60) as reply:
        return json.loads(reply.read())["value"]

def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)

for _ in range(100):  # chromedriver starting
    try:
        call("GET", "/status")
        break
    except (urllib.error.URLError, ConnectionError):
        time.sleep(0.1)

options = {"binary": "/usr/bin/chromium",
           "args": ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=900,700"]}
session = call("POST", "/session", {"capabilities": {"alwaysMatch": {
    "browserName": "chrome", "goog:chromeOptions": options}}})["sessionId"]
s = f"/session/{session}"

def script(code):
    return call("POST", s + "/execute/sync", {"script": code, "args": []})

def screenshot(name):
    path = os.path.join(out, name)
    with open(path, "wb") as png:
        png.write(base64.b64decode(call("GET", s + "/screenshot")))
    print("screenshot:", path)

try:
    call("POST", s + "/url", {"url": "file://" + site + "/index.html"})
    check(call("GET", s + "/title") == "INDEX", "index.html is the INDEX topic")
    style = script("const w = getComputedStyle(document.querySelector('main'));"
                   "const a = getComputedStyle(document.querySelector('pre a'));"
                   "return [w.backgroundColor, w.color, w.borderTopColor, a.color];")
    check(style == ["rgb(170, 170, 170)", "rgb(0, 0, 170)", "rgb(0, 0, 170)", "rgb(0, 0, 0)"],
          f"the help window's colours: {style}")
    check(script("return document.scripts.length") == 0, "no script")
    # Every link names a file of the site.
    links = script("return Array.from(document.links, a => a.href)")
    missing = [l for l in links if not (l.startswith("file://" + site + "/")
                                        and os.path.isfile(l[len("file://"):]))]
    check(links and not missing, f"{len(links)} links on index.html, all to pages of the site {missing}")
    screenshot("index.png")
    # Follow the first link of the text, as a reader clicks it.
    link = call("POST", s + "/element", {"using": "css selector", "value": "pre a"})[element_key]
    href = call("GET", s + f"/element/{link}/attribute/href").rsplit("/", 1)[-1]
    shown = call("GET", s + f"/element/{link}/text")
    call("POST", s + f"/element/{link}/click", {})
    url = call("GET", s + "/url")
    title = call("GET", s + "/title")
    text = script("return document.querySelector('pre').innerText")
    print(f"followed '{shown}' ({href}): now at {url}, titled {title}")
    check(url == "file://" + site + "/" + href, "the click led to the linked page")
    check(title.lower() + ".html" == href, "the page is the linked topic's")
    check(len(text) > 0, "the page shows its text: " + text.splitlines()[0] if text else "")
    screenshot("followed.png")
    # Back to the index through its link on the key bar.
    call("POST", s + "/element/" + call("POST", s + "/element", {"using": "css selector", "value": "nav a"})[
        element_key] + "/click", {})
    check(call("GET", s + "/title") == "INDEX", "the key bar's Index link leads back")
    # Code page 437 glyphs as the source's author wrote them.
    call("POST", s + "/url", {"url": "file://" + glyphs + "/index.html"})
    text = script("return document.querySelector('pre').innerText")
    for written in ["Café, naïve, Größe", "← ↑ ↓", "┌─┐ └─┘ ░▒▓█", "½ ¼ ° ± π Σ µ", "Die Tasten"]:
        check(written in text, "the UTF-8 fixture shows " + written)
    screenshot("glyphs.png")
    call("POST", s + "/element/" + call("POST", s + "/element", {"using": "link text", "value": "Die Tasten"})[
        element_key] + "/click", {})
    text = script("return document.querySelector('pre').innerText")
    check(call("GET", s + "/title") == "KEYS" and text.startswith("Zurück zur Übersicht ←"),
          "its link leads to KEYS: " + text.strip())
finally:
    call("DELETE", s)
sys.exit(1 if failures else 0)
PY
