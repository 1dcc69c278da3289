#!/usr/bin/env bash
# qsdump html's readable site in a real browser, at phone and desk widths:
# every page of the guide and of the project's README (through qsimport) is
# loaded by headless Chromium at 360, 390, 1280 and 1600 pixels, in the
# light and the dark colour scheme, and must be no wider than its window (boxes of fixed-width text scroll inside
# themselves); every piece of text must stand out from its background by at
# least 4.5 : 1, and every link in the text must be underlined and show an
# outline when it has the keyboard's focus. A wrapper page of this test
# (the site itself has no script) holds each page in a frame as wide as the
# window and measures it; Chromium writes the findings out with --dump-dom.
# Exit 0 pass, 1 fail, 77 skipped (no chromium).
# Usage: bash html_width_check.sh BUILD_DIR SOURCE_DIR
set -u
build=$1 src=$2
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
    echo "html_width_check: chromium missing, skipped"
    exit 77
fi
work=$(mktemp -d /tmp/qs_html_width.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/qsdump" html "$build/quillscope.hlp" "$work/guide" || { echo "FAIL: qsdump html on the guide"; exit 1; }
sites=(guide)
if [ -x "$build/qsimport" ]; then
    "$build/qsimport" -o "$work/readme.src" "$src/README.md" &&
        "$build/qsmake" -q "$work/readme.src" "$work/readme.hlp" >/dev/null 2>&1 &&
        "$build/qsdump" html "$work/readme.hlp" "$work/readme" || { echo "FAIL: the imported README"; exit 1; }
    sites+=(readme)
fi

pages=()
for site in "${sites[@]}"; do
    for page in "$work/$site"/*.html; do
        pages+=("$site/${page##*/}")
    done
done

failed=0
for scheme in light dark; do
  dark=()
  [ "$scheme" = dark ] && dark=(--force-dark-mode)
  for width in 360 390 1280 1600; do
    wrapper=$work/wrapper_$width.html
    {
        echo "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        echo "body { margin: 0 } iframe { display: block; border: 0; width: ${width}px; height: 1500px }"
        echo "</style></head><body><pre id=\"result\"></pre>"
        for page in "${pages[@]}"; do
            echo "<iframe src=\"$page\"></iframe>"
        done
        cat <<'JS'
<script>
// The contrast ratio of two colours, as the accessibility guidelines define it.
function luminance(rgb) {
  const c = rgb.map(v => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}
function channels(color) { return color.match(/[\d.]+/g).map(Number); }
function ratio(a, b) {
  const la = luminance(a), lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}
function background(win, element) {
  for (let e = element; e; e = e.parentElement) {
    const c = channels(win.getComputedStyle(e).backgroundColor);
    if (c.length < 4 || c[3] > 0) return c.slice(0, 3);
  }
  return [255, 255, 255];
}
window.addEventListener('load', () => {
  const out = [];
  for (const frame of document.querySelectorAll('iframe')) {
    const page = frame.getAttribute('src'), doc = frame.contentDocument, win = frame.contentWindow;
    if (!doc || !doc.body) { out.push('FAIL ' + page + ' not loaded'); continue; }
    const root = doc.documentElement;
    if (root.scrollWidth > root.clientWidth)
      out.push('FAIL ' + page + ' is ' + root.scrollWidth + ' px wide in a window of ' + root.clientWidth);
    let lowest = 99, where = '';
    const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
    for (let node; (node = walker.nextNode());) {
      if (!node.textContent.trim()) continue;
      const element = node.parentElement, style = win.getComputedStyle(element);
      const r = ratio(channels(style.color).slice(0, 3), background(win, element));
      if (r < lowest) { lowest = r; where = element.tagName + ' "' + node.textContent.trim().slice(0, 20) + '"'; }
    }
    if (lowest < 4.5) out.push('FAIL ' + page + ' contrast ' + lowest.toFixed(2) + ' at ' + where);
    for (const a of doc.querySelectorAll('main a')) {
      if (!win.getComputedStyle(a).textDecorationLine.includes('underline'))
        out.push('FAIL ' + page + ' link not underlined: ' + a.textContent);
    }
    const first = doc.querySelector('main a') || doc.querySelector('a');
    if (first) {
      first.focus();
      const focused = win.getComputedStyle(first);
      if (focused.outlineStyle === 'none' || parseFloat(focused.outlineWidth) < 2)
        out.push('FAIL ' + page + ' no visible focus on ' + first.textContent);
      first.blur();
    }
    out.push('ok ' + page + ' width ' + root.scrollWidth + '/' + root.clientWidth + ' lowest contrast ' + lowest.toFixed(2));
  }
  out.push('scheme ' + (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'));
  document.getElementById('result').textContent = out.join('\n');
});
</script>
</body></html>
JS
    } >"$wrapper"
    dom=$(timeout 120 "$chromium" --headless --no-sandbox --disable-gpu --hide-scrollbars "${dark[@]}" \
        --allow-file-access-from-files --window-size="$width,900" --virtual-time-budget=10000 \
        --dump-dom "file://$wrapper" 2>/dev/null)
    results=$(printf '%s\n' "$dom" | sed -n '/<pre id="result">/,/<\/pre>/p' | sed 's/<[^>]*>//g')
    count=$(printf '%s\n' "$results" | grep -c '^ok ')
    if [ "$count" -ne "${#pages[@]}" ] || printf '%s\n' "$results" | grep -q '^FAIL' ||
        ! printf '%s\n' "$results" | grep -qx "scheme $scheme"; then
        failed=1
        printf '%s\n' "$results" | grep -v '^ok ' | sed "s/^/$scheme, $width px: /"
        echo "FAIL: $scheme, at $width px, $count of ${#pages[@]} pages passed"
    else
        lowest=$(printf '%s\n' "$results" | sed -n 's/.*lowest contrast //p' | sort -n | head -1)
        echo "ok: $scheme, at $width px, ${#pages[@]} pages no wider than the window; lowest contrast $lowest : 1"
    fi
  done
done
exit $failed
