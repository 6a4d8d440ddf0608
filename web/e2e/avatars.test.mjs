// Avatar photos in Chromium against the real backend: a photo chosen on the
// profile is cropped in the page and stored as the user's one avatar file; a
// photo of another type replaces it, a preset takes its place.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { choosePhoto, pngSize, publicObject, solidPng } from "./avatarPhotos.mjs";
import { newPerson } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  alice = await newPerson("alice");
  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const avatarOf = async (person) => (await person.rest.select("profiles", `select=avatar&id=eq.${person.id}`))[0].avatar;

describe("profile avatar", () => {
  it("stores a cropped photo, replaces it by one of another type, then takes a preset", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/profile`);
    await page.getByText("Avatar attuale: Iniziali").waitFor();

    await choosePhoto(page, "#profile-avatar-photo", {
      name: "ritratto.png",
      mimeType: "image/png",
      buffer: solidPng(300, 200, [200, 40, 40]),
    });
    await page.getByText("Avatar attuale: Foto caricata").waitFor();
    assert.equal(await avatarOf(alice), `upload:${alice.id}/avatar.png`);
    const stored = await publicObject("user-avatars", `${alice.id}/avatar.png`);
    assert.deepEqual(pngSize(stored), { width: 200, height: 200 }, "the square under the frame, at its own size");
    // the profile page's own image; the user menu in the header shows the same photo
    const shown = page.getByTestId("page-overlay-content").locator(`img[src*="/user-avatars/${alice.id}/avatar.png"]`);
    await eventually(
      () => shown.evaluate((image) => image.naturalWidth),
      (width) => width === 200,
      "the photo shown",
    );

    // a JPEG made by the browser itself
    const jpeg = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 64;
      canvas.height = 64;
      const context = canvas.getContext("2d");
      context.fillStyle = "#2060c0";
      context.fillRect(0, 0, 64, 64);
      return canvas.toDataURL("image/jpeg").split(",")[1];
    });
    await choosePhoto(page, "#profile-avatar-photo", {
      name: "foto.jpg",
      mimeType: "image/jpeg",
      buffer: Buffer.from(jpeg, "base64"),
    });
    await eventually(
      () => avatarOf(alice),
      (avatar) => avatar === `upload:${alice.id}/avatar.jpg`,
      "the new avatar",
    );
    assert.equal(typeof (await publicObject("user-avatars", `${alice.id}/avatar.png`)), "number", "the PNG is gone");
    assert.ok(Buffer.isBuffer(await publicObject("user-avatars", `${alice.id}/avatar.jpg`)), "the JPEG is stored");

    await page.getByRole("button", { name: "Felce" }).click();
    await page.getByText("Avatar attuale: Felce").waitFor();
    assert.equal(await avatarOf(alice), "fern");
    // the team page's card shows the same face
    await page.goto(`${server.url}/users`);
    await page.locator(`[data-testid="member-card"][data-user-id="${alice.id}"]`).getByText("🌿").waitFor();
    await page.close();
  });

  it("refuses a file that is no image before anything is stored", async () => {
    const page = await browser.context.newPage();
    await page.goto(`${server.url}/profile`);
    await page.locator("#profile-avatar-photo").setInputFiles({
      name: "note.txt",
      mimeType: "text/plain",
      buffer: Buffer.from("ciao"),
    });
    await page.getByText("Scegli un’immagine JPEG, PNG, WebP o GIF.").waitFor();
    assert.equal(await page.getByRole("dialog", { name: "Ritaglia la foto" }).count(), 0);
    await page.close();
  });
});
