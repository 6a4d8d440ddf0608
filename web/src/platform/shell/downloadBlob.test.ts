import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/test/fakeShell";
import { downloadBlob, DOWNLOAD_SETTLED_EVENT } from "./downloadBlob";

let clicked: Array<{ href: string; download: string }> = [];
let made = 0;

beforeEach(() => {
  clicked = [];
  URL.createObjectURL = vi.fn(() => `blob:plinthwick://app/file-${++made}`);
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push({ href: this.href, download: this.download });
  });
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("downloadBlob", () => {
  it("in a browser hands the file to the download bar under its name", async () => {
    expect(await downloadBlob(new Blob(["a"]), "Cantiere_Nord.csv")).toEqual({ outcome: "saved" });
    expect(clicked).toEqual([{ href: "blob:plinthwick://app/file-" + made, download: "Cantiere_Nord.csv" }]);
  });

  it("in the desktop window answers how its own download ended, ignoring other downloads", async () => {
    const fake = installFakeShell();
    const ended = vi.fn();
    void downloadBlob(new Blob(["a"]), "piano.csv").then(ended);
    await vi.waitFor(() => expect(clicked).toHaveLength(1));
    const url = clicked[0].href;

    fake.deliver(DOWNLOAD_SETTLED_EVENT, { url: "blob:plinthwick://app/other", outcome: "saved" });
    await Promise.resolve();
    expect(ended).not.toHaveBeenCalled();

    fake.deliver(DOWNLOAD_SETTLED_EVENT, { url, fileName: "piano.csv", outcome: "failed", message: "Disco pieno" });
    await vi.waitFor(() => expect(ended).toHaveBeenCalledWith({ outcome: "failed", message: "Disco pieno" }));
    expect(fake.listenerCount(DOWNLOAD_SETTLED_EVENT)).toBe(0);

    void downloadBlob(new Blob(["b"]), "piano.csv").then(ended);
    await vi.waitFor(() => expect(clicked).toHaveLength(2));
    fake.deliver(DOWNLOAD_SETTLED_EVENT, { url: clicked[1].href, outcome: "cancelled" });
    await vi.waitFor(() => expect(ended).toHaveBeenLastCalledWith({ outcome: "cancelled" }));
  });
});
