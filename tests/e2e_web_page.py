#!/usr/bin/env python3
"""The web page in headless chromium, driven by selenium, served by a server of the test's own
on 127.0.0.1: the title screen's text, the dialogue typed (Cyrillic names too), the results file
downloaded from the page's folder equal byte for byte to the native program's, the plot's canvas
equal pixel for pixel to the native --png picture, a run-time error's line on the screen, Ctrl+C at
a prompt (the run ends with 255), a second run without a reload, a reload that keeps the folder,
and "forget these files"; in a browser whose language is Russian, the messages in Russian. Prints the time from navigation to the title screen (a figure for
docs/performance.md, not a check).

Usage: e2e_web_page.py SITE_DIR NATIVE_PROGRAM   (Debian's python3 with python3-selenium,
       chromium and chromium-driver; ImageMagick's convert reads the native picture)
"""
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SOURCE = Path(__file__).resolve().parent.parent
NODES = (SOURCE / "sample" / "nodes.dat").read_bytes()
BAD_NUMBER = b"0 0\r\n1,5 1\r\n"
TITLE = "Программа сплайн-интерполяции"
INPUT_PROMPT = "Введите  имя  файла  исходных  данных"
RESULTS_PROMPT = "Введите  имя  файла  результатов расчета"
WAIT = 30  # seconds any one step may take on a loaded machine

passed = failed = 0


def check(condition, what, detail=""):
    global passed, failed
    if condition:
        passed += 1
        print("ok   " + what)
    else:
        failed += 1
        print("FAIL " + what + (("\n     " + str(detail)[:4000]) if detail else ""))
    return condition


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def serve(site):
    handler = functools.partial(QuietHandler, directory=str(site))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(profile, downloads, languages=None):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "chromium"
    for argument in ("--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=%s" % profile, "--window-size=1400,1100"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to start as root
    prefs = {"download.default_directory": str(downloads), "download.prompt_for_download": False}
    if languages:
        prefs["intl.accept_languages"] = languages  # navigator.languages
    options.add_experimental_option("prefs", prefs)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "chromedriver"),
                              options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow",
                                                        "downloadPath": str(downloads)})
    return driver


def screen_text(driver):
    return driver.execute_script("return document.getElementById('screen').innerText")


def status(driver):
    return driver.execute_script("return document.getElementById('status').textContent")


def wait_until(driver, condition, what):
    try:
        WebDriverWait(driver, WAIT, poll_frequency=0.05).until(lambda d: condition(d))
        return True
    except TimeoutException:
        messages = driver.execute_script("return document.getElementById('messages').textContent")
        return check(False, what, "screen:\n%s\nstatus: %s\nmessages: %s\nconsole: %s"
                     % (screen_text(driver), status(driver), messages, driver.get_log("browser")))


def type_keys(driver, text):
    driver.find_element(By.ID, "keys").send_keys(text)


def folder_names(driver):
    # Read in one step: the page rebuilds its list whenever the folder changes.
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#files a[download]'), a => a.textContent)")


def open_files(driver, paths):
    driver.find_element(By.ID, "open").send_keys("\n".join(str(p) for p in paths))
    want = {p.name for p in paths}
    return wait_until(driver, lambda d: want <= set(folder_names(d)), "the opened files are listed")


def download(driver, name, downloads):
    target = downloads / name
    if target.exists():
        target.unlink()
    # Found and clicked in one step: the page rebuilds its list whenever the folder changes.
    attribute = driver.execute_script(
        "var a = Array.from(document.querySelectorAll('#files a[download]'))"
        "  .find(a => a.textContent === arguments[0]);"
        "if (!a) return null; a.click(); return a.getAttribute('download');", name)
    check(attribute == name, "the link downloads under the file's name: " + name,
          driver.execute_script("return document.getElementById('files').innerText"))
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        if target.exists() and not any(p.suffix == ".crdownload" for p in downloads.iterdir()):
            return target.read_bytes()
        time.sleep(0.05)
    return None


def canvas_rgb(driver):
    data = driver.execute_script(
        "var c = document.getElementById('plot');"
        "var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
        "var s = ''; for (var i = 0; i < d.length; i += 4)"
        "  s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
        "return btoa(s);")
    return base64.b64decode(data)


def png_rgb(path):
    done = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True, check=True)
    return done.stdout


def native_run(native, work, input_name, results_name, data):
    """The native program's results file and --png picture of the same input under the same names."""
    (work / input_name).write_bytes(data)
    done = subprocess.run([native, "--png", str(work / "native.png"), input_name, results_name],
                          cwd=work, capture_output=True, stdin=subprocess.DEVNULL, timeout=WAIT,
                          env=dict(os.environ, DISPLAY="", WAYLAND_DISPLAY=""))
    if done.returncode != 0:
        raise SystemExit("the native program failed: %r" % done.stderr)
    return (work / results_name).read_bytes(), png_rgb(work / "native.png")


def start_dialogue(driver, what):
    if not wait_until(driver, lambda d: TITLE in screen_text(d), what + ": the title screen"):
        return False
    type_keys(driver, Keys.ENTER)
    return wait_until(driver, lambda d: INPUT_PROMPT in screen_text(d), what + ": the input prompt")


def run_ended(driver, code, what):
    said = "The run ended (exit code %d" % code
    return wait_until(driver, lambda d: said in status(d), what + ": the page says " + said)


def first_run(driver, work, downloads, native):
    """Cyrillic names typed; the plot's canvas; the click that ends the key wait; the download."""
    title_ms = driver.execute_script("return window.splineTimes.title")
    (work / "узлы.dat").write_bytes(NODES)
    (work / "плохо.dat").write_bytes(BAD_NUMBER)
    open_files(driver, [work / "узлы.dat", work / "плохо.dat"])
    # A file dropped on the page (the drop event a browser sends, with the file in it).
    driver.execute_script(
        "var t = new DataTransfer(); t.items.add(new File(['0 0\\r\\n'], 'брошен.dat'));"
        "document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: t, bubbles: true,"
        "                                                   cancelable: true}));")
    wait_until(driver, lambda d: "брошен.dat" in folder_names(d), "a file dropped on the page is listed")
    expected_results, expected_picture = native_run(native, work / "native", "узлы.dat", "итог.txt", NODES)
    if not start_dialogue(driver, "first run"):
        return title_ms, expected_picture
    type_keys(driver, "узлы.dat" + Keys.ENTER)
    if not wait_until(driver, lambda d: RESULTS_PROMPT in screen_text(d), "the results prompt"):
        return title_ms, expected_picture
    type_keys(driver, "итог.txt" + Keys.ENTER)
    plot = driver.find_element(By.ID, "plot")
    if wait_until(driver, lambda d: plot.is_displayed() and
                  d.execute_script("return window.splineTimes.plot !== undefined"), "the plot is shown"):
        picture = canvas_rgb(driver)
        differing = sum(1 for i in range(0, len(picture), 3) if picture[i:i + 3] != expected_picture[i:i + 3])
        check(len(picture) == len(expected_picture) and differing == 0,
              "the canvas equals the native --png picture pixel for pixel",
              "%d of %d pixels differ" % (differing, len(picture) // 3))
        width = driver.execute_script("return arguments[0].getBoundingClientRect().width", plot)
        check(width % 640 == 0 and width >= 640, "the canvas is shown at a whole scale", width)
        plot.click()
    run_ended(driver, 0, "a click on the plot ends the run")
    check("итог.txt" in folder_names(driver), "the results file is in the page's folder", folder_names(driver))
    got = download(driver, "итог.txt", downloads)
    check(got == expected_results, "the downloaded results file equals the native one byte for byte",
          "%r\nnative %r" % ((got or b"")[:200], expected_results[:200]))
    return title_ms, expected_picture


def bad_number_run(driver, what):
    """The names of the data with a bad number typed at the prompts: True when the run ended with
    106, its run-time error's line checked on the screen (the same in every language)."""
    type_keys(driver, "плохо.dat" + Keys.ENTER)
    wait_until(driver, lambda d: RESULTS_PROMPT in screen_text(d), what + ": the results prompt")
    type_keys(driver, "r.txt" + Keys.ENTER)
    if not run_ended(driver, 106, what + ": a bad number"):
        return False
    check("Runtime error 106 at 0001:001C." in screen_text(driver),
          what + ": the run-time error's line is on the screen", screen_text(driver))
    return True


def error_run(driver):
    """A second run without a reload: a bad number's run-time error line on the screen."""
    driver.find_element(By.ID, "again").click()
    if not start_dialogue(driver, "second run"):
        return
    if bad_number_run(driver, "second run"):
        messages = driver.execute_script("return document.getElementById('messages').textContent")
        check("плохо.dat:2:1" in messages, "the page shows where the bad number stands", messages)
        check("is not a number: the decimal mark is a point" in messages,
              "in a browser of another language than Russian the message is English", messages)


def russian_run(work, url):
    """A browser whose language is Russian: the page's messages in Russian, the run-time error's
    line on the screen as in every language."""
    driver = browser(work / "profile-ru", work / "downloads", "ru-RU,ru")
    try:
        driver.get(url)
        language = driver.execute_script("return navigator.languages[0]")
        if not check(language == "ru-RU", "the Russian browser's navigator.languages[0] is ru-RU", language):
            return
        open_files(driver, [work / "плохо.dat"])
        if not start_dialogue(driver, "the Russian browser's run"):
            return
        if bad_number_run(driver, "Russian"):
            messages = driver.execute_script("return document.getElementById('messages').textContent")
            check("natspline: плохо.dat:2:1: '1,5' — не число: десятичный разделитель — точка" in messages,
                  "Russian: the page's message is Russian", messages)
    finally:
        driver.quit()


def break_run(driver):
    """Ctrl+C at the results prompt is the break: the run ends with 255, its last screen kept
    (the "^C" and its line end scroll out of the prompt's one-line window, as on a terminal)."""
    driver.find_element(By.ID, "again").click()
    if not start_dialogue(driver, "third run"):
        return
    type_keys(driver, "узлы.dat" + Keys.ENTER)
    wait_until(driver, lambda d: RESULTS_PROMPT in screen_text(d), "third run: the results prompt")
    keys = driver.find_element(By.ID, "keys")
    ActionChains(driver).key_down(Keys.CONTROL, keys).send_keys_to_element(keys, "c").key_up(Keys.CONTROL).perform()
    if run_ended(driver, 255, "Ctrl+C at a prompt"):
        check(RESULTS_PROMPT in screen_text(driver), "the run's last screen stays", screen_text(driver))
        check("Ctrl+C" in status(driver), "the page says the run ended by Ctrl+C", status(driver))


def reload_run(driver, downloads, expected_picture):
    """A reload keeps the folder; a run after it, its plot ended by a key, its picture asked for
    (written at the next run's start); then the folder forgotten."""
    driver.refresh()
    wait_until(driver, lambda d: TITLE in screen_text(d), "after the reload: the title screen")
    reload_ms = driver.execute_script("return window.splineTimes.title")
    names = folder_names(driver)
    check({"узлы.dat", "плохо.dat", "брошен.dat", "итог.txt"} <= set(names), "a reload keeps the folder", names)
    driver.find_element(By.ID, "picture").click()
    # The run already started after the reload: end it with Ctrl+C and start one with the picture.
    keys = driver.find_element(By.ID, "keys")
    ActionChains(driver).key_down(Keys.CONTROL, keys).send_keys_to_element(keys, "c").key_up(Keys.CONTROL).perform()
    run_ended(driver, 255, "Ctrl+C at the title screen")
    driver.find_element(By.ID, "again").click()
    if start_dialogue(driver, "after the reload"):
        type_keys(driver, "узлы.dat" + Keys.ENTER)
        wait_until(driver, lambda d: RESULTS_PROMPT in screen_text(d), "after the reload: the results prompt")
        type_keys(driver, "second.txt" + Keys.ENTER)
        if wait_until(driver, lambda d: d.execute_script("return window.splineTimes.plot !== undefined"),
                      "after the reload: the plot"):
            type_keys(driver, " ")
            run_ended(driver, 0, "a key on the plot ends the run")
            first = (downloads / "итог.txt").read_bytes() if (downloads / "итог.txt").exists() else None
            check(download(driver, "second.txt", downloads) == first,
                  "the run after the reload writes the same results")
            picture = download(driver, "plot.png", downloads)
            check(picture is not None and png_rgb(downloads / "plot.png") == expected_picture,
                  "the dialogue's picture, downloaded, has the native --png picture's pixels")
    driver.find_element(By.ID, "forget").click()
    wait_until(driver, lambda d: folder_names(d) == [], "forget these files empties the folder")
    driver.refresh()
    wait_until(driver, lambda d: TITLE in screen_text(d), "after forgetting: the title screen")
    check(folder_names(driver) == [], "forgotten files stay forgotten after a reload", folder_names(driver))
    return reload_ms


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    site, native = Path(sys.argv[1]).resolve(), str(Path(sys.argv[2]).resolve())
    server = serve(site)
    work = Path(tempfile.mkdtemp(prefix="spline-web-"))
    (work / "native").mkdir()
    (work / "downloads").mkdir()
    driver = None
    try:
        driver = browser(work / "profile", work / "downloads")
        driver.get("http://127.0.0.1:%d/index.html" % server.server_address[1])
        wait_until(driver, lambda d: TITLE in screen_text(d), "the title screen on a fresh profile")
        check(TITLE in screen_text(driver), "the title screen's text is the page's text")
        title_ms, expected_picture = first_run(driver, work, work / "downloads", native)
        error_run(driver)
        break_run(driver)
        reload_ms = reload_run(driver, work / "downloads", expected_picture)
        russian_run(work, "http://127.0.0.1:%d/index.html" % server.server_address[1])
        print("time to the title screen: %.0f ms on a fresh profile, %.0f ms after a reload"
              % (title_ms or -1, reload_ms or -1))
    finally:
        if driver is not None:
            driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
