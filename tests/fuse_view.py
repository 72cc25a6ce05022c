#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A FUSE view of a folder for the whole-program tests: its files as they
# are, with their times a second later (so that only their bytes tell them
# for the real ones), read without the kernel's page cache (but in
# cached-sizes, where reads stop at the size the kernel holds), and
# misbehaving as one mode says:
#   plain         reads as the files are
#   reread-empty  a second read at offset 0 finds nothing (a file rewritten
#                 between two reads)
#   rw-empty      reads on a handle opened for writing find nothing
#   reread-blank  bytes read a second time come back with each LF a space
#                 (line ends gone: the file rewritten in place, same size)
#   cached-sizes  each file's attributes as first looked at, for good (a
#                 daemon that keeps a cache of its own)
# Usage: fuse_view.py REAL MOUNT MODE (runs until unmounted).
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations


class View(Operations):
    def __init__(self, real, mode):
        self.real = real
        self.mode = mode
        self.served = {}  # path: the end of what was read of it so far
        self.writers = set()  # handles opened with write access
        self.attributes = {}  # path: as first looked at, in cached-sizes

    def _path(self, path):
        return os.path.join(self.real, path.lstrip("/"))

    def getattr(self, path, fh=None):
        if self.mode == "cached-sizes" and path in self.attributes:
            return self.attributes[path]
        try:
            info = os.lstat(self._path(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        attrs = {key: getattr(info, key) for key in (
            "st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_atime", "st_ctime")}
        attrs["st_mtime"] = info.st_mtime + 1
        self.attributes[path] = attrs
        return attrs

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        fh = os.open(self._path(path), flags)
        if flags & (os.O_WRONLY | os.O_RDWR):
            self.writers.add(fh)
        return fh

    def create(self, path, mode, fi=None):
        fh = os.open(self._path(path), os.O_WRONLY | os.O_CREAT, mode)
        self.writers.add(fh)
        return fh

    def read(self, path, size, offset, fh):
        data = os.pread(fh, size, offset)
        seen = self.served.get(path, 0)
        self.served[path] = max(seen, offset + len(data))
        again = offset < seen
        if self.mode == "reread-empty" and again and offset == 0:
            return b""
        if self.mode == "rw-empty" and fh in self.writers:
            return b""
        if self.mode == "reread-blank" and again:
            return data.replace(b"\n", b" ")
        return data

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(self._path(path), length)
        else:
            os.ftruncate(fh, length)

    def flush(self, path, fh):
        return 0

    def release(self, path, fh):
        self.writers.discard(fh)
        os.close(fh)
        return 0


def main():
    real, mount, mode = sys.argv[1:4]
    if mode not in ("plain", "reread-empty", "rw-empty", "reread-blank", "cached-sizes"):
        sys.exit("no such mode: " + mode)
    FUSE(View(real, mode), mount, foreground=True, nothreads=True,
         direct_io=mode != "cached-sizes")


if __name__ == "__main__":
    main()
