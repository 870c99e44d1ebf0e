#!/usr/bin/env python3
"""Prints the environment of one of CMakePresets.json's test presets as shell exports,
so that scripts running sanitized programs outside ctest use the same settings.

Usage: eval "$(scripts/preset-env.py asan [--no-log-path])"
--no-log-path leaves out log_path=..., so reports go to standard error."""
import json
import pathlib
import shlex
import sys

root = pathlib.Path(__file__).resolve().parent.parent
name = sys.argv[1]
presets = json.loads((root / "CMakePresets.json").read_text())["testPresets"]
env = next(p for p in presets if p["name"] == name).get("environment", {})
for key, value in env.items():
    value = value.replace("${sourceDir}", str(root))
    if "--no-log-path" in sys.argv[2:]:
        value = ":".join(o for o in value.split(":") if not o.startswith("log_path="))
    print(f"export {key}={shlex.quote(value)}")
