"""Builds the quillscope wheel and source archive with the standard library
alone, so that pip installs the package without fetching a build tool:
the package is pure Python over the installed C library."""
import base64
import hashlib
import io
import os
import re
import tarfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = "quillscope"


def _project():
    with open(os.path.join(HERE, "pyproject.toml"), encoding="utf-8") as f:
        text = f.read()
    fields = dict(re.findall(r'^(name|version|description|requires-python)\s*=\s*"([^"]*)"', text, re.M))
    return fields


def _metadata():
    project = _project()
    with open(os.path.join(HERE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    return ("Metadata-Version: 2.1\nName: %s\nVersion: %s\nSummary: %s\nRequires-Python: %s\n"
            "Description-Content-Type: text/markdown\n\n%s" % (
                project["name"], project["version"], project["description"], project["requires-python"], readme))


def _package_files():
    folder = os.path.join(HERE, PACKAGE)
    return sorted(os.path.join(PACKAGE, name) for name in os.listdir(folder) if name.endswith(".py"))


def _dist_info():
    project = _project()
    return "%s-%s.dist-info" % (project["name"], project["version"])


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    folder = os.path.join(metadata_directory, _dist_info())
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "METADATA"), "w", encoding="utf-8") as f:
        f.write(_metadata())
    return _dist_info()


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    name = "%s-%s-py3-none-any.whl" % (project["name"], project["version"])
    info = _dist_info()
    contents = [(path, open(os.path.join(HERE, path), "rb").read()) for path in _package_files()]
    contents.append((info + "/METADATA", _metadata().encode("utf-8")))
    contents.append((info + "/WHEEL", b"Wheel-Version: 1.0\nGenerator: quillscope build_backend\n"
                                      b"Root-Is-Purelib: true\nTag: py3-none-any\n"))
    record = io.StringIO()
    for path, data in contents:
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode("ascii")
        record.write("%s,sha256=%s,%d\n" % (path, digest, len(data)))
    record.write("%s/RECORD,,\n" % info)
    contents.append((info + "/RECORD", record.getvalue().encode("utf-8")))
    with zipfile.ZipFile(os.path.join(wheel_directory, name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in contents:
            wheel.writestr(path, data)
    return name


def build_sdist(sdist_directory, config_settings=None):
    project = _project()
    base = "%s-%s" % (project["name"], project["version"])
    name = base + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz") as sdist:
        for path in ["pyproject.toml", "build_backend.py", "README.md"] + _package_files():
            sdist.add(os.path.join(HERE, path), arcname=base + "/" + path)
        data = _metadata().encode("utf-8")
        entry = tarfile.TarInfo(base + "/PKG-INFO")
        entry.size = len(data)
        sdist.addfile(entry, io.BytesIO(data))
    return name
