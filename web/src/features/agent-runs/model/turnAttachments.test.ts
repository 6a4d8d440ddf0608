import { describe, expect, it } from "vitest";
import {
  prepareTurnAttachments,
  TURN_IMAGE_MAX_BYTES,
  turnImageFileName,
  type AttachmentFiles,
  type StoredAttachment,
} from "./turnAttachments";

const attachment = (id: string, overrides: Partial<StoredAttachment> = {}): StoredAttachment => ({
  id,
  file_name: `${id}.png`,
  content_type: "image/png",
  byte_size: 3,
  storage_path: `acc/p/t/${id}/${id}.png`,
  comment_id: null,
  uploaded_by: "u1",
  uploader: { full_name: "Ada", email: "ada@example.test" },
  ...overrides,
});

function files(bodies: Record<string, Uint8Array | null | "fail"> = {}, unsigned: string[] = []): AttachmentFiles {
  return {
    signedUrl: async (path) => {
      if (unsigned.some((id) => path.includes(`/${id}/`))) throw new Error("denied");
      return `https://files.test/${path}`;
    },
    download: async (url) => {
      const id = url.split("/")[6];
      const body = bodies[id];
      if (body === "fail") throw new Error("offline");
      return body === undefined ? new Uint8Array([1, 2, 3]) : body;
    },
  };
}

describe("the attachments of a turn", () => {
  it("sends the newest six images and lists the seventh with its link", async () => {
    const stored = ["a1", "a2", "a3", "a4", "a5", "a6", "a7"].map((id) => attachment(id));
    const { attachments, images } = await prepareTurnAttachments(stored, files());
    expect(images.map((image) => image.attachmentId)).toEqual(["a1", "a2", "a3", "a4", "a5", "a6"]);
    expect(images[0]).toMatchObject({ mimeType: "image/png", data: "AQID", fileName: "a1-a1.png" });
    expect(attachments[6]).toMatchObject({ id: "a7", url: "https://files.test/acc/p/t/a7/a7.png" });
    expect(attachments[6]).not.toHaveProperty("image_attached");
    expect(attachments[0]).toMatchObject({ image_attached: true, cli_file_name: "a1-a1.png" });
  });

  it("leaves out images it cannot or must not send, and keeps them listed", async () => {
    const big = new Uint8Array(TURN_IMAGE_MAX_BYTES + 1);
    const stored = [
      attachment("stored-big", { byte_size: TURN_IMAGE_MAX_BYTES + 1 }),
      attachment("body-big"),
      attachment("empty"),
      attachment("broken"),
      attachment("unsigned"),
      attachment("doc", { content_type: "application/pdf", file_name: "spec.pdf" }),
      attachment("ok"),
    ];
    const { attachments, images } = await prepareTurnAttachments(
      stored,
      files({ "body-big": big, empty: new Uint8Array(), broken: "fail" }, ["unsigned"]),
    );
    expect(images.map((image) => image.attachmentId)).toEqual(["ok"]);
    expect(attachments).toHaveLength(7);
    expect(attachments.find((entry) => entry.id === "unsigned")!.url).toBeNull();
  });

  it.each([
    ["a1", "Schermata 2024.05.png", "image/png", "a1-Schermata_2024.05.png"],
    ["a2", "foto.JPEG", "image/jpeg", "a2-foto.jpg"],
    ["a3", "../../etc/passwd", "image/svg+xml", "a3-.._..svgxml"],
    ["a4", ".png", "", "a4-.png.png"],
    ["a5", "città è.webp", "image/WebP", "a5-città_è.webp"],
  ])("names %s %j for the host", (id, name, type, expected) => {
    expect(turnImageFileName(id, name, type)).toBe(expected);
  });
});
