# SPDX-License-Identifier: MIT
# The INI layer from Python: str in and out, the file as the Windows functions write it.
import digbox


def test_write_and_read_back(tmp_path):
    path = tmp_path / "settings.ini"
    ini = digbox.TINIFile_2(str(path))
    assert ini.FileName() == str(path)
    assert ini.ReadString("main", "name", "none") == "none"  # no file yet: the default
    ini.WriteString("main", "name", "Ёлка 1")
    ini.WriteInteger("main", "count", 7)
    ini.WriteBool("main", "on", True)
    ini.WriteFloat("main", "price", 2.5)
    ini.WriteStrings("order", {"IntOnly": "1", "VGran": "100"})
    ini.WriteStrings("order", [("HGran", "0"), ("IntOnly", "0")])
    ini.WriteFloatArray("main", "row", [1.5, 2, -3])

    again = digbox.TIniFile(str(path))
    assert again.ReadString("main", "name", "") == "Ёлка 1"
    assert again.ReadInteger("main", "count", 0) == 7
    assert again.ReadBool("main", "on", False) is True
    assert digbox.TINIFile_2(str(path)).ReadFloat("main", "price", 0) == 2.5
    assert again.ReadString("main", "row", "") == "1.5 2 -3"
    assert again.ReadSections() == ["main", "order"]
    assert again.ReadString("order", "IntOnly", "") == "0"
    assert path.read_bytes().startswith(b"[main]\r\nname=")


def test_a_value_cannot_change_the_files_structure(tmp_path):
    path = tmp_path / "t.ini"
    ini = digbox.TIniFile(str(path))
    ini.WriteString("a", "REM", "line one\n[b]\nk=v")
    assert ini.ReadSections() == ["a"]


def test_a_write_waiting_for_a_lock_lets_other_threads_run(tmp_path):
    # Another holder keeps the file locked; while a write waits for it, this thread must still run,
    # and lets the lock go well before the write would give up.
    import fcntl
    import threading
    import time

    path = tmp_path / "t.ini"
    path.write_bytes(b"[S]\r\nk=1\r\n")
    holder = open(path, "rb")
    fcntl.flock(holder, fcntl.LOCK_EX)
    started = threading.Event()
    outcome = []

    def write():
        started.set()
        try:
            digbox.TIniFile(str(path)).WriteString("S", "k", "2")
            outcome.append("written")
        except digbox.EIniFileException as error:
            outcome.append(str(error))

    worker = threading.Thread(target=write)
    worker.start()
    started.wait()
    time.sleep(0.2)  # a write that kept the interpreter's lock would hold this thread here until it gave up
    holder.close()
    worker.join()
    assert outcome == ["written"]
    assert digbox.TIniFile(str(path)).ReadString("S", "k", "") == "2"
