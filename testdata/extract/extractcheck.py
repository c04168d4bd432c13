#!/usr/bin/python3
"""Outside judges of the extraction tests (olefile, openpyxl, zipfile).

  make-xlsx OUT            writes a one-sheet workbook whose window openpyxl marks hidden
  cfb FILE                 prints the file's stream paths, one a line, then "window1 <bit0>"
                           when it has a Workbook stream with a window record
  xlsx ORIGINAL EXTRACTED  prints "visibility <value>" of the extracted workbook as openpyxl
                           reads it, then "same <member>" or "changed <member>" per member
"""
import sys
import zipfile


def make_xlsx(out):
    import openpyxl
    wb = openpyxl.Workbook()
    wb.active["A1"] = "cell text"
    wb.views[0].visibility = "hidden"
    wb.save(out)


def cfb(path):
    import olefile
    ole = olefile.OleFileIO(path)
    for entry in ole.listdir(streams=True, storages=False):
        print("/".join(entry))
    if ole.exists("Workbook"):
        data = ole.openstream("Workbook").read()
        pos = 0
        while pos + 4 <= len(data):
            kind = int.from_bytes(data[pos:pos + 2], "little")
            size = int.from_bytes(data[pos + 2:pos + 4], "little")
            if kind == 0x3D:
                print("window1", data[pos + 4 + 8] & 1)
                break
            pos += 4 + size


def xlsx(original, extracted):
    import openpyxl
    wb = openpyxl.load_workbook(extracted)
    print("visibility", wb.views[0].visibility)
    with zipfile.ZipFile(original) as a, zipfile.ZipFile(extracted) as b:
        for name in a.namelist():
            print("same" if a.read(name) == b.read(name) else "changed", name)
        print("workbook", b.read("xl/workbook.xml").decode("utf-8"))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make-xlsx":
        make_xlsx(sys.argv[2])
    elif command == "cfb":
        cfb(sys.argv[2])
    elif command == "xlsx":
        xlsx(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command " + command)
