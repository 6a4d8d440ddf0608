import { describe, expect, it } from "vitest";
import { croppedPhotoType, validateAvatarFile } from "./avatarFile";
import { AVATAR_OUTPUT_SIZE, centredFrame, clampOffset, cropRectangle, zoomFrame } from "./crop";

const MiB = 1024 * 1024;

describe("avatar photo checks", () => {
  it.each([
    ["image/jpeg", 1, "jpg"],
    ["image/png", 2 * MiB, "png"],
    ["image/webp", 10, "webp"],
    ["image/gif", 10, "gif"],
  ])("%s of %i bytes is stored as .%s", (type, size, extension) => {
    expect(validateAvatarFile({ type, size })).toBe(extension);
  });

  it.each([
    ["image/svg+xml", 10, "Scegli un’immagine JPEG, PNG, WebP o GIF."],
    ["", 10, "Scegli un’immagine JPEG, PNG, WebP o GIF."],
    ["image/png", 0, "La foto deve pesare al massimo 2 MB."],
    ["image/png", 2 * MiB + 1, "La foto deve pesare al massimo 2 MB."],
  ])("%s of %i bytes is refused", (type, size, text) => {
    expect(() => validateAvatarFile({ type, size })).toThrow(text);
  });

  it("stores a cropped GIF as a PNG, the others in their own type", () => {
    expect(["image/gif", "image/jpeg", "image/webp"].map(croppedPhotoType)).toEqual([
      "image/png",
      "image/jpeg",
      "image/webp",
    ]);
  });
});

describe("square crop", () => {
  const wide = { width: 2000, height: 1000 };
  const view = 200;

  it("centres a photo by its shorter side and crops its middle square", () => {
    const frame = centredFrame(wide, view);
    expect(frame.offset).toEqual({ x: -100, y: 0 });
    expect(cropRectangle(wide, view, frame)).toEqual({ x: 500, y: 0, side: 1000, output: AVATAR_OUTPUT_SIZE });
  });

  it("never lets the photo leave a gap in the view", () => {
    expect(clampOffset(wide, view, 1, { x: 50, y: 30 })).toEqual({ x: 0, y: 0 });
    expect(clampOffset(wide, view, 1, { x: -900, y: -30 })).toEqual({ x: -200, y: 0 });
    const rectangle = cropRectangle(wide, view, { zoom: 1, offset: { x: -5000, y: 0 } });
    expect(rectangle.x + rectangle.side).toBe(wide.width);
  });

  it("zooms around the centre of the view, within its limits", () => {
    const zoomed = zoomFrame(wide, view, centredFrame(wide, view), 2);
    expect(cropRectangle(wide, view, zoomed)).toEqual({ x: 750, y: 250, side: 500, output: 500 });
    expect(zoomFrame(wide, view, zoomed, 99).zoom).toBe(4);
    expect(zoomFrame(wide, view, zoomed, 0.1).zoom).toBe(1);
  });

  it("keeps a small photo at its own size", () => {
    const small = { width: 120, height: 90 };
    expect(cropRectangle(small, view, centredFrame(small, view))).toEqual({
      x: expect.closeTo(15),
      y: 0,
      side: 90,
      output: 90,
    });
  });
});
