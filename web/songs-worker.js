// Put before the song maker's compiled code (app/web/SongWorker.cpp), which runs in a worker: one
// started as "rollway-songs.js?v=BUILD", or one the page starts itself and hands the script and
// its WebAssembly (Module.wasmBinary) it fetched. The page posts {songs: [names]}; each song comes
// back as {name, pcm} (an ArrayBuffer of 16-bit interleaved stereo) or {name, error}.
"use strict";
// Fetched here, the WebAssembly is asked for with the script's own query, so it is the same
// build's.
Module["locateFile"] = function (path) { return path + self.location.search; };
var rollwaySongsAsked = [];
var rollwaySongsReady = false;

function rollwayMakeSongs() {
  var count = Module["_rw_songs_count"]();
  while (rollwaySongsAsked.length) {
    var name = rollwaySongsAsked.shift();
    var index = -1;
    for (var i = 0; i < count; ++i)
      if (UTF8ToString(Module["_rw_songs_name"](i)) === name) index = i;
    if (index < 0) postMessage({name: name, error: "no such song"});
    else Module["_rw_songs_make"](index);
  }
}

self.onmessage = function (event) {
  var songs = event.data && event.data.songs;
  if (!Array.isArray(songs)) return;
  rollwaySongsAsked = rollwaySongsAsked.concat(songs.map(String));
  if (rollwaySongsReady) rollwayMakeSongs();
};
Module["onRuntimeInitialized"] = function () {
  rollwaySongsReady = true;
  rollwayMakeSongs();
};
