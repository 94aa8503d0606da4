#!/usr/bin/env python3
"""Zips a folder's contents (deflated), with names relative to the folder.

Usage: zip_folder.py ARCHIVE FOLDER
"""
import os
import sys
import zipfile


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as output:
        for parent, folders, names in os.walk(folder):
            folders.sort()
            for name in sorted(names):
                path = os.path.join(parent, name)
                output.write(path, os.path.relpath(path, folder))


if __name__ == "__main__":
    main()
