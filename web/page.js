// The page's side of the program (built into natspline.js before emscripten's runtime): the
// screen's cells as text, the keys typed on the page, the plot's canvas, and the page's folder
// of files, mounted at /files and kept in the browser's IndexedDB (emscripten's IDBFS).
var Module = typeof Module != "undefined" ? Module : {};

(function () {
  "use strict";
  var FOLDER = "/files";
  var KEY_EXTENDED = 0, KEY_BREAK = -3;
  var byId = function (id) { return document.getElementById(id); };
  var screen = byId("screen"), plot = byId("plot"), keys = byId("keys"), status = byId("status");
  var again = byId("again"), messages = byId("messages"), list = byId("files");
  var queue = [], waiter = null, links = [], running = false;
  var times = (window.splineTimes = {});

  function setStatus(text) { status.textContent = text; }
  function message(text) { messages.textContent += text + "\n"; }

  // Keys: the hidden text area takes the typed text (any layout, any input method); the keys
  // without text come from keydown.
  function push(key) {
    if (waiter) {
      var w = waiter;
      waiter = null;
      w(key);
    } else {
      queue.push(key);
    }
  }
  var EXTENDED_KEYS = ["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp",
                       "PageDown", "Insert", "Delete", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
                       "F8", "F9", "F10", "F11", "F12"];
  // Ctrl+Shift+C anywhere on the page: the terminal's copy of the selected text.
  document.addEventListener("keydown", function (e) {
    if (e.ctrlKey && e.shiftKey && !e.altKey && !e.metaKey && e.code === "KeyC") {
      var selected = String(window.getSelection());
      if (selected && navigator.clipboard) navigator.clipboard.writeText(selected);
      e.preventDefault();
    }
  });
  keys.addEventListener("keydown", function (e) {
    if (e.isComposing) return;
    if (e.ctrlKey && !e.altKey && !e.metaKey && e.code === "KeyC") {
      if (e.shiftKey) {
        return;  // the page's copy, above
      } else if (running) {
        push(KEY_BREAK);
      }
      e.preventDefault();
      return;
    }
    var code = { Enter: 13, Backspace: 8, Escape: 27, Tab: 9 }[e.key];
    if (code === undefined && EXTENDED_KEYS.indexOf(e.key) >= 0) code = KEY_EXTENDED;
    if (code !== undefined && !e.ctrlKey && !e.altKey && !e.metaKey) {
      push(code);
      e.preventDefault();
    }
  });
  keys.addEventListener("input", function (e) {
    if (e.isComposing) return;
    var text = keys.value;
    keys.value = "";
    for (var ch of text) push(ch.codePointAt(0));
  });
  keys.addEventListener("compositionend", function () {
    var text = keys.value;
    keys.value = "";
    for (var ch of text) push(ch.codePointAt(0));
  });
  keys.addEventListener("focus", function () { screen.classList.add("focused"); });
  keys.addEventListener("blur", function () { screen.classList.remove("focused"); });
  // A click on the screen gives it the keys, unless it ends a selection (to copy).
  screen.addEventListener("mouseup", function () {
    if (!String(window.getSelection())) keys.focus();
  });
  plot.addEventListener("click", function () { push(13); keys.focus(); });

  // The screen: 25 rows of spans, one per run of cells of one attribute.
  function present(characters, attributes, columns, rows, cursorColumn, cursorRow) {
    var html = [];
    var chars = HEAPU16.subarray(characters >> 1, (characters >> 1) + columns * rows);
    var attrs = HEAPU8.subarray(attributes, attributes + columns * rows);
    var blank = true;
    for (var row = 0; row < rows; ++row) {
      html.push('<span class="row">');
      var column = 0;
      while (column < columns) {
        var at = row * columns + column, attribute = attrs[at];
        var cursor = row + 1 === cursorRow && column + 1 === cursorColumn;
        var end = column + 1;
        if (!cursor)
          while (end < columns && attrs[row * columns + end] === attribute &&
                 !(row + 1 === cursorRow && end + 1 === cursorColumn)) ++end;
        var text = "";
        for (var c = column; c < end; ++c) {
          var ch = chars[row * columns + c];
          if (ch !== 32) blank = false;
          text += ch === 60 ? "&lt;" : ch === 38 ? "&amp;" : ch === 62 ? "&gt;" : String.fromCharCode(ch);
        }
        html.push('<span class="f' + (attribute & 15) + " b" + ((attribute >> 4) & 7) +
                  (cursor ? " cursor" : "") + '">' + text + "</span>");
        column = end;
      }
      html.push("</span>");
    }
    screen.innerHTML = html.join("");
    if (!blank && times.title === undefined) times.title = performance.now();
  }

  // The plot at the largest whole scale that fits the window (1 at least), without smoothing.
  function fitPlot() {
    var scale = Math.max(1, Math.floor(Math.min((window.innerWidth - 32) / 640,
                                                (window.innerHeight - 32) / 480)));
    plot.style.width = 640 * scale + "px";
    plot.style.height = 480 * scale + "px";
  }
  window.addEventListener("resize", fitPlot);

  function drawPicture(rgba, width, height) {
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4).slice(),
                              width, height);
    plot.getContext("2d").putImageData(image, 0, 0);
    times.plot = performance.now();
  }

  function showCanvas(on) {
    if (on) fitPlot();
    plot.hidden = !on;
    screen.hidden = on;
  }

  // The folder: every file in it, each a download link of its name.
  function filesIn(path, prefix, found) {
    FS.readdir(path).forEach(function (name) {
      if (name === "." || name === "..") return;
      var full = path + "/" + name, mode = FS.stat(full).mode;
      if (FS.isDir(mode)) filesIn(full, prefix + name + "/", found);
      else if (FS.isFile(mode)) found.push(prefix + name);
    });
    return found;
  }
  function showFolder() {
    links.forEach(function (url) { URL.revokeObjectURL(url); });
    links = [];
    list.textContent = "";
    filesIn(FOLDER, "", []).sort().forEach(function (name) {
      var bytes;
      try {
        bytes = FS.readFile(FOLDER + "/" + name);
      } catch (error) {
        var item = document.createElement("li");
        item.textContent = name + " (cannot be read: " + error + ", mode " +
                           (FS.stat(FOLDER + "/" + name).mode & 511).toString(8) + ")";
        list.appendChild(item);
        return;
      }
      var url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      links.push(url);
      var item = document.createElement("li"), link = document.createElement("a");
      link.href = url;
      link.download = name.split("/").pop();
      link.textContent = name;
      item.appendChild(link);
      item.appendChild(document.createTextNode(" (" + bytes.length + " bytes)"));
      list.appendChild(item);
    });
    if (!list.firstChild) {
      var none = document.createElement("li");
      none.textContent = "No files yet.";
      list.appendChild(none);
    }
  }
  function keep(then) {
    FS.syncfs(false, function (error) {
      if (error) message("the files could not be kept in the browser's storage: " + error);
      showFolder();
      if (then) then();
    });
  }
  function openFiles(files) {
    var left = files.length;
    Array.prototype.forEach.call(files, function (file) {
      file.arrayBuffer().then(function (data) {
        var name = file.name.replace(/[\/\\]/g, "_");
        if (name === "." || name === ".." || name === "") name = "_";
        FS.writeFile(FOLDER + "/" + name, new Uint8Array(data));
      }, function (error) {
        message("cannot read '" + file.name + "': " + error);
      }).finally(function () { if (--left === 0) keep(); });
    });
  }
  byId("open").addEventListener("change", function (e) {
    openFiles(e.target.files);
    e.target.value = "";
  });
  document.addEventListener("dragover", function (e) { e.preventDefault(); });
  document.addEventListener("drop", function (e) {
    e.preventDefault();
    if (e.dataTransfer && e.dataTransfer.files.length) openFiles(e.dataTransfer.files);
  });
  byId("forget").addEventListener("click", function () {
    filesIn(FOLDER, "", []).forEach(function (name) { FS.unlink(FOLDER + "/" + name); });
    keep(function () { setStatus(status.textContent); message("The files were forgotten."); });
  });

  // The dialogue's picture (the environment's SPLINE_PLOT_PNG): a PNG, or an SVG for ".svg". Set
  // in the C library's own environment, which it read from ENV once at its start.
  function choosePicture() {
    var name = byId("picture-name").value;
    if (byId("picture").checked && name) ccall("setenv", "number", ["string", "string", "number"],
                                               ["SPLINE_PLOT_PNG", name, 1]);
    else ccall("unsetenv", "number", ["string"], ["SPLINE_PLOT_PNG"]);
  }

  function start() {
    choosePicture();
    running = true;
    messages.textContent = "";
    queue = [];
    again.hidden = true;
    setStatus("The program is running: type in its screen.");
    keys.focus();
    callMain([]);
  }
  again.addEventListener("click", start);

  Module["page"] = {
    present: present,
    nextKey: function () {
      if (queue.length) return Promise.resolve(queue.shift());
      return new Promise(function (resolve) { waiter = resolve; });
    },
    discardKeys: function () { queue = []; },
    bell: function () {},
    showCanvas: showCanvas,
    drawPicture: drawPicture,
    runEnded: function (code) {
      running = false;
      showCanvas(false);
      times.ended = performance.now();
      setStatus("The run ended (exit code " + code + (code === 255 ? ": Ctrl+C" : "") + ").");
      again.hidden = false;
      keep();
    }
  };
  Module["print"] = message;
  Module["printErr"] = message;
  Module["onAbort"] = function (what) { setStatus("The program stopped: " + what); };
  Module["preRun"] = [function () {
    FS.mkdir(FOLDER);
    FS.mount(IDBFS, {}, FOLDER);
    FS.chdir(FOLDER);
    addRunDependency("folder");
    FS.syncfs(true, function (error) {
      if (error) message("the files kept in the browser's storage could not be read: " + error);
      removeRunDependency("folder");
    });
  }];
  Module["onRuntimeInitialized"] = function () {
    _umask(18);  // 022: emscripten's C library starts with 0777, and new pictures would get mode 0
    showFolder();
    start();
  };
})();
