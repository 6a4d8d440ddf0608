// A task's attachments, comments and member rules in Chromium against the
// real backend: files through storage and the attachment procedures, an
// image drawn on and saved in its place, a mention seen live in a second
// tab, and a member's merge rules set in the members page and then enforced
// by the backend itself.
import assert from "node:assert/strict";
import { crc32, deflateSync } from "node:zlib";
import { after, before, describe, it } from "node:test";
import { backendSettings, createWorkingUser, signedInRest } from "./backend.mjs";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";

let server;
let browser;
let alice;
let bob;
let place;

async function person(tag) {
  const email = `${tag}-${Date.now().toString(36)}@example.test`;
  const password = `${tag}-password`;
  const account = await createWorkingUser(email, password, `Studio ${tag}`);
  const rest = await signedInRest(email, password);
  return { email, password, account, rest };
}

before(async () => {
  server = await startWebServer();
  browser = await startBrowser();
  alice = await person("alice");
  bob = await person("bob");
  const invite = await alice.rest.rpc("create_account_invite", { p_email: bob.email, p_role: "member" });
  await bob.rest.rpc("accept_account_invite", { p_token: (Array.isArray(invite) ? invite[0] : invite).token });
  const accountId = alice.account.id;
  const projectId = await alice.rest.rpc("create_project", {
    project_name: "Sito",
    project_description: null,
    p_expected_account_id: accountId,
  });
  const [bobUser] = await alice.rest.select("profiles", `select=id&email=eq.${encodeURIComponent(bob.email)}`);
  await alice.rest.rpc("add_project_member", { p_project_id: projectId, p_user_id: bobUser.id });
  const task = await alice.rest.rpc("create_task_atomic", {
    p_account_id: accountId,
    p_project_id: projectId,
    p_task_id: null,
    p_task_data: { name: "Home page", status: "backlog" },
  });
  await alice.rest.rpc("save_account_column", {
    p_account_id: accountId,
    p_column_id: null,
    p_key: "rilascio",
    p_title: "Rilascio",
    p_description: null,
    p_color: "#AABBCC",
    p_agent_role: "none",
    p_notify: false,
    p_on_enter_action: "merge",
    p_merge_target_branch: "main",
    p_merge_delete_source: false,
  });
  place = { accountId, projectId, taskId: task.id ?? task, bobId: bobUser.id };
  await signInOnce(browser, server.url, alice);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openPage(target) {
  const page = await browser.context.newPage();
  await page.goto(server.url + target);
  return page;
}

const taskPath = () => `/projects/${place.projectId}/tasks/${place.taskId}`;
const attachments = () =>
  alice.rest.select("task_attachments", `select=file_name,storage_path,deleted_at&task_id=eq.${place.taskId}`);

async function storedText(path) {
  const { url } = backendSettings();
  const response = await fetch(`${url}/storage/v1/object/authenticated/task-attachments/${path}`, {
    headers: alice.rest.headers,
  });
  return response.ok ? response.text() : `HTTP ${response.status}`;
}

/** A plain white PNG of the size given. */
function whitePng(width, height) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const typed = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(typed));
    return Buffer.concat([length, typed, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(width * 3, 255)]);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(pixels)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

async function storedBytes(path) {
  const { url } = backendSettings();
  const response = await fetch(`${url}/storage/v1/object/authenticated/task-attachments/${path}`, {
    headers: alice.rest.headers,
  });
  assert.ok(response.ok, `the stored image answers (${response.status})`);
  return Buffer.from(await response.arrayBuffer());
}

describe("task detail", () => {
  it("attaches, replaces and deletes a file, its name never leaving the attachment's folder", async () => {
    const page = await openPage(taskPath());
    await page.getByRole("tab", { name: /Allegati/ }).click();
    await page.getByText("Nessun allegato").waitFor();
    await page.getByTestId("attachment-picker").setInputFiles({
      name: "../../segreto.txt",
      mimeType: "text/plain",
      buffer: Buffer.from("prima versione"),
    });
    await page.getByTestId("attachment-item").getByText("../../segreto.txt").waitFor();
    const [stored] = await attachments();
    const prefix = `${place.accountId}/${place.projectId}/${place.taskId}/`;
    assert.ok(stored.storage_path.startsWith(prefix), stored.storage_path);
    assert.match(stored.storage_path.slice(prefix.length), /^[0-9a-f-]{36}\/____segreto\.txt$/);
    assert.equal(await storedText(stored.storage_path), "prima versione");

    await page.getByTestId("attachment-replacer").setInputFiles({
      name: "nota.txt",
      mimeType: "text/plain",
      buffer: Buffer.from("seconda versione"),
    });
    await page.getByTestId("attachment-item").getByText("nota.txt").waitFor();
    const [replaced] = await attachments();
    assert.equal(replaced.file_name, "nota.txt");
    assert.equal(replaced.storage_path.split("/")[3], stored.storage_path.split("/")[3], "the same record");
    assert.equal(await storedText(replaced.storage_path), "seconda versione");
    // The list follows the record live, so the new name can show before the old object is removed.
    await eventually(
      () => storedText(stored.storage_path),
      (text) => text.startsWith("HTTP 4"),
      "the old bytes are gone",
    );

    await page.getByRole("button", { name: "Elimina nota.txt" }).click();
    await page.getByText("Nessun allegato").waitFor();
    await eventually(attachments, (rows) => rows.length === 1 && rows[0].deleted_at !== null, "the record is deleted");
    await eventually(
      () => storedText(replaced.storage_path),
      (text) => text.startsWith("HTTP 4"),
      "the bytes are removed",
    );
    await page.close();
  });

  it("draws on an image attachment and saves it in place, under one name however often", async () => {
    const original = whitePng(80, 60);
    const page = await openPage(taskPath());
    await page.getByRole("tab", { name: /Allegati/ }).click();
    await page.getByTestId("attachment-picker").setInputFiles({
      name: "schizzo-modificata.png",
      mimeType: "image/png",
      buffer: original,
    });
    await page.getByTestId("attachment-item").getByText("schizzo-modificata.png").waitFor();
    const storedImage = async () =>
      (
        await alice.rest.select(
          "task_attachments",
          `select=id,file_name,content_type,storage_path&task_id=eq.${place.taskId}&deleted_at=is.null&content_type=eq.image/png`,
        )
      )[0];
    const before = await storedImage();

    const annotate = async (name) => {
      await page.getByRole("button", { name: `Modifica immagine ${name}` }).click();
      const dialog = page.getByRole("dialog", { name: "Modifica immagine" });
      const canvas = dialog.getByTestId("annotation-canvas");
      await canvas.waitFor();
      const box = await canvas.boundingBox();
      await page.mouse.move(box.x + 5, box.y + 5);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 5 });
      await page.mouse.move(box.x + box.width - 5, box.y + 10, { steps: 5 });
      await page.mouse.up();
      await dialog.getByRole("button", { name: "Salva immagine" }).click();
      await dialog.waitFor({ state: "detached" });
    };

    await annotate("schizzo-modificata.png");
    await page.getByTestId("attachment-item").getByText("schizzo.png", { exact: true }).waitFor();
    const first = await storedImage();
    assert.equal(first.id, before.id, "the drawn image takes the place of the record");
    assert.equal(first.file_name, "schizzo.png");
    assert.equal(first.content_type, "image/png");
    const drawn = await storedBytes(first.storage_path);
    assert.notDeepEqual(drawn, original, "the stored bytes are the drawn image");
    assert.deepEqual([drawn.readUInt32BE(16), drawn.readUInt32BE(20)], [80, 60], "at the image's own size");

    await annotate("schizzo.png");
    await eventually(
      () => storedBytes(first.storage_path),
      (bytes) => !bytes.equals(drawn),
      "the second drawing is stored",
    );
    const second = await storedImage();
    assert.deepEqual([second.id, second.file_name], [before.id, "schizzo.png"]);

    await page.getByRole("button", { name: "Elimina schizzo.png" }).click();
    await page.getByText("Nessun allegato").waitFor();
    await page.close();
  });

  it("shows a comment with a mention live in a second tab", async () => {
    const writer = await openPage(taskPath());
    const reader = await openPage(taskPath());
    await reader.getByRole("tab", { name: /Commenti/ }).waitFor();
    const box = writer.getByPlaceholder("Scrivi un commento o allega una foto… Usa @ per menzionare");
    await box.fill("Puoi controllare, @bob");
    await writer.getByRole("option", { name: bob.email }).waitFor();
    await box.press("Enter");
    await box.pressSequentially("grazie");
    await writer.getByRole("button", { name: "Commenta" }).click();
    await reader.getByTestId("task-comment").getByText(`@${bob.email}`).waitFor();
    await reader.getByTestId("task-comment").getByText("grazie").waitFor();
    const mentions = await alice.rest.select("task_comment_mentions", "select=user_id");
    assert.deepEqual(
      mentions.map((row) => row.user_id),
      [place.bobId],
    );
    await writer.close();
    await reader.close();
  });

  it("a merge right taken away in the members page is refused by the backend", async () => {
    const move = (column) =>
      bob.rest.rpc("move_task_board_atomic", {
        p_account_id: place.accountId,
        p_task_id: place.taskId,
        p_column_id: column,
      });
    await move("rilascio");
    await move("backlog");

    const page = await openPage(`/projects/${place.projectId}/members`);
    const row = page.getByTestId("project-member").filter({ hasText: bob.email });
    // the options show the stored rule: they change once the backend has taken it
    const columnPicker = row.getByRole("combobox", { name: "Può spostare i task nelle colonne" });
    await columnPicker.click();
    await row.getByRole("option", { name: "Rilascio" }).click();
    await page.getByText("Permesso aggiornato").first().waitFor();
    await columnPicker.click();
    await row.getByLabel("Può fare merge nel branch principale").click();
    await eventually(
      () => alice.rest.select("project_members", `select=can_merge_primary&user_id=eq.${place.bobId}`),
      (rows) => rows[0]?.can_merge_primary === false,
      "the merge right is stored",
    );

    await assert.rejects(move("rilascio"), /Non sei autorizzato a spostare i task in questa colonna/);
    await assert.rejects(
      bob.rest.rpc("check_project_merge_permission", { p_project_id: place.projectId, p_target_branch: "main" }),
      /Non sei autorizzato a fare merge nel branch principale/,
    );
    await move("da_fare");
    await page.close();
  });
});
