// A node command's wasm read from beside its script (NAME.js: NAME.wasm): node 20's loader would
// otherwise try fetch() on the file's path, which node's fetch refuses.
var Module = typeof Module != "undefined" ? Module : {};
Module["wasmBinary"] = require("fs").readFileSync(__filename.replace(/\.js$/, ".wasm"));
// The environment is the process's own (emscripten's runtime would give a made-up one).
Module["preRun"] = (Module["preRun"] || []).concat([function () {
  for (var name in ENV) delete ENV[name];
  Object.assign(ENV, process.env);
}]);
// The standard streams are the process's own files: their status (which file each is, for the
// run's refusal to replace the data it reads) is that of the file behind the descriptor. The
// file creation mask is the process's (emscripten's C library starts with 0777: new pictures
// would get mode 0).
Module["onRuntimeInitialized"] = function () {
  Module["_umask"](process.umask());
  for (var fd = 0; fd < 3; ++fd) {
    var stream = FS.getStream(fd);
    if (stream && !stream.path) stream.path = "/proc/self/fd/" + fd;
  }
};
