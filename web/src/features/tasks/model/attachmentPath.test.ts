import { describe, expect, it } from "vitest";
import { attachmentStoragePath } from "../api/attachments";
import { attachmentRefusal, ATTACHMENT_MAX_BYTES, safeAttachmentName } from "./attachments";

describe("attachment object names", () => {
  it.each([
    ["../../etc/passwd", "____etc_passwd"],
    ["a/b\\c", "a_b_c"],
    ["a//b", "a_b"],
    ["..", "_"],
    [".", "file"],
    ["  café 1.png ", "cafe_1.png"],
    ["rapporto.v2.pdf", "rapporto.v2.pdf"],
    ["x".repeat(300) + ".pdf", "x".repeat(249)],
  ])("%j is stored as %j", (given, safe) => {
    expect(safeAttachmentName(given)).toBe(safe);
  });

  it("keeps the file inside the attachment's folder", () => {
    const path = attachmentStoragePath({ accountId: "acc", projectId: "prj", taskId: "tsk" }, "att", "../../../x");
    expect(path).toBe("acc/prj/tsk/att/______x");
    expect(path.split("/")).toHaveLength(5);
  });
});

describe("attachmentRefusal", () => {
  it.each([
    [{ size: 0, type: "image/png" }, "attachmentValidation.emptyFile"],
    [{ size: ATTACHMENT_MAX_BYTES, type: "image/png" }, null],
    [{ size: ATTACHMENT_MAX_BYTES + 1, type: "image/png" }, "attachmentValidation.fileTooLarge"],
    [{ size: 5, type: " Application/PDF " }, null],
    [{ size: 5, type: "application/x-sh" }, "attachmentValidation.unsupportedType"],
  ])("%j", (file, key) => {
    expect(attachmentRefusal(file)?.key ?? null).toBe(key);
  });
});
