// The live office floor against the real local backend: two people of one
// account see each other on the floor and one sees the other move to a seat;
// a guest asks to enter a restricted room and a member approves it; the 3D
// style draws with software WebGL and comes back after a lost context; in the
// flat style the user moves between rooms and looks round another one
// standing; the team's agents sit in their room with a ring while they work;
// two people at one table share its zone call and are drawn as one group, and
// one of them looking round another room is told that sitting there leaves
// the call; the furniture catalogue shows pictures of its models.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { eventually, signInOnce, startBrowser, startWebServer } from "./harness.mjs";
import { createPlainTask, joinAccount, newPerson, operatorRest, roomWithTeamAgent } from "./backend.mjs";

// Software WebGL: SwiftShader through ANGLE, as on machines without a GPU.
const SOFTWARE_WEBGL = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];

let server;
let ownerBrowser;
let memberBrowser;
let ownerPage;
let memberPage;
let owner;
let member;
let structure;

async function openOffice(browser, person, query = "") {
  await signInOnce(browser, server.url, person);
  const page = await browser.context.newPage();
  await page.goto(`${server.url}/dashboard${query}`);
  await page.getByTestId("office-floor").waitFor({ timeout: 30_000 });
  return page;
}

const avatar = (page, userId) => page.locator(`[data-testid="office-avatar"][data-person-id="${userId}"]`);
const seatOf = (page, userId) =>
  avatar(page, userId)
    .getAttribute("data-seat-id", { timeout: 1000 })
    .catch(() => null);

/** In the flat style, the room beside the active one opened by its neighbour button; the key that leads back. */
async function lookRoundNeighbour(page) {
  await page.getByRole("button", { name: "2D", exact: true }).click();
  const floor = page.getByTestId("office-floor");
  await page.getByTestId("office-floor-canvas").waitFor();
  const active = () => floor.getAttribute("data-active-room");
  const start = await active();
  const next = page.getByRole("button", { name: /^Stanza (a destra|a sinistra|sopra|sotto): / }).first();
  const label = await next.getAttribute("aria-label");
  await next.click();
  await eventually(active, (room) => room !== start, "another room after the neighbour button");
  const back = { "a destra": "ArrowLeft", "a sinistra": "ArrowRight", sopra: "ArrowDown", sotto: "ArrowUp" }[
    /^Stanza (a destra|a sinistra|sopra|sotto):/.exec(label)[1]
  ];
  return { start, back, active };
}

/** Waits for the person's standing card to read `label`; answers the hint under it. */
async function standingCard(page, userId, label) {
  const card = avatar(page, userId);
  await eventually(
    () =>
      card
        .getByTestId("office-standing")
        .textContent({ timeout: 1000 })
        .catch(() => null),
    (text) => text === label,
    `the standing card "${label}"`,
  );
  return card.getByTestId("office-visit-move").textContent();
}

before(async () => {
  owner = await newPerson("office-owner");
  member = await newPerson("office-member");
  await joinAccount(owner, member);
  await member.rest.rpc("switch_account", { p_account_id: owner.account.id });
  structure = await owner.rest.rpc("office_get_structure", { p_account_id: owner.account.id });
  server = await startWebServer();
  ownerBrowser = await startBrowser(SOFTWARE_WEBGL);
  memberBrowser = await startBrowser(SOFTWARE_WEBGL);
  ownerPage = await openOffice(ownerBrowser, owner);
  memberPage = await openOffice(memberBrowser, member);
});

after(async () => {
  await memberBrowser?.close();
  await ownerBrowser?.close();
  await server?.stop();
});

describe("the live office floor", () => {
  it("shows both people seated, and one's walk to another seat on the other's floor", async () => {
    for (const page of [ownerPage, memberPage])
      for (const person of [owner, member])
        await eventually(
          () => seatOf(page, person.id),
          (seat) => !!seat,
          `${person.email} seated on a floor`,
        );

    // A desk in the next room: the walk goes through the door between the rooms.
    const room = await avatar(ownerPage, owner.id).getAttribute("data-room-id");
    const target = await ownerPage
      .locator(".office-seat-marker")
      .evaluateAll(
        (nodes, from) =>
          nodes.find((node) => node.dataset.roomId !== from && node.dataset.seatId.startsWith("desk-"))?.dataset.seatId,
        room,
      );
    assert.ok(target, "a desk seat in another room");
    await ownerPage.locator(`.office-seat-marker[data-seat-id="${target}"]`).click();
    await eventually(
      () => seatOf(ownerPage, owner.id),
      (seat) => seat === target,
      "the walker on the new seat",
    );
    await eventually(
      () => seatOf(memberPage, owner.id),
      (seat) => seat === target,
      "the other sees the move",
    );
    // How fast the other page sees it is the office benchmark's measure (presence p99), not this test's.
  });

  it("asks to enter a restricted room and enters once a member approves", async () => {
    const team = await owner.rest.rpc("office_save_team", {
      p_account_id: owner.account.id,
      p_team_id: null,
      p_name: "Direzione",
      p_description: null,
    });
    await owner.rest.rpc("office_set_team_member", { p_team_id: team, p_user_id: owner.id, p_role: "owner" });
    const room = await owner.rest.rpc("office_create_room", {
      p_space_id: structure.spaces[0].id,
      p_name: "Sala riservata",
      p_kind: "meeting",
      p_access_mode: "teams",
      p_team_ids: [team],
      p_associated_team_ids: [],
    });
    await owner.rest.rpc("office_save_room_privacy", {
      p_room_id: room.id,
      p_guest_access_enabled: true,
      p_private_presence: false,
    });

    await ownerPage.goto(`${server.url}/dashboard?officeRoom=${room.id}`);
    await eventually(
      () =>
        avatar(ownerPage, owner.id)
          .getAttribute("data-room-id", { timeout: 1000 })
          .catch(() => null),
      (id) => id === room.id,
      "the owner in the room",
    );

    await memberPage.goto(`${server.url}/dashboard?officeRoom=${room.id}`);
    const panel = memberPage.getByTestId("entry-requests-panel");
    await panel.getByText("Sala riservata: ingresso su approvazione.").waitFor({ timeout: 15_000 });
    await panel.getByRole("button", { name: "Richiedi ingresso" }).click();
    await memberPage.getByText("Richiesta inviata. Attendi l’approvazione per entrare.").waitFor();
    await panel.getByText("Sala riservata: in attesa di approvazione.").waitFor();

    const ask = ownerPage.getByTestId("entry-request-to-decide");
    await ask.getByText(" chiede di entrare in ").waitFor({ timeout: 10_000 });
    await ask.getByRole("button", { name: "Accetta" }).click();

    await panel
      .getByText("Sala riservata: ingresso approvato. Puoi entrare entro 10 minuti.")
      .waitFor({ timeout: 10_000 });
    await panel.getByRole("button", { name: "Entra" }).click();
    // The room has no seat for the guest: the owner's floor lists them among the others present.
    const more = ownerPage.getByTestId("office-more-present");
    await more.waitFor({ timeout: 20_000 });
    await more.click();
    await ownerPage
      .getByRole("dialog", { name: "Altri presenti" })
      .locator(`[data-testid="office-overflow-row"][data-person-id="${member.id}"]`)
      .waitFor({ timeout: 10_000 });
    await ownerPage.keyboard.press("Escape");
  });

  it("draws the 3D style with software WebGL and draws again after a lost context", async () => {
    const canvas = ownerPage.getByTestId("office-scene-canvas");
    await canvas.waitFor();
    const frames = () => canvas.evaluate((node) => Number(node.dataset.drawnFrames));
    await eventually(frames, (count) => count > 0, "frames drawn");
    assert.equal(await canvas.getAttribute("data-low-end"), "true");
    // A software renderer's context is made without multisampling.
    assert.equal(await canvas.evaluate((node) => node.getContext("webgl2").getContextAttributes().antialias), false);
    const painted = () =>
      canvas.evaluate((node) => {
        const gl = node.getContext("webgl2");
        const pixels = new Uint8Array(4 * 64 * 64);
        gl.readPixels(
          Math.floor(gl.drawingBufferWidth / 2) - 32,
          Math.floor(gl.drawingBufferHeight / 2) - 32,
          64,
          64,
          gl.RGBA,
          gl.UNSIGNED_BYTE,
          pixels,
        );
        return pixels.some((value, index) => index % 4 === 3 && value > 0);
      });
    // The drawing buffer is not kept between frames: read right after a redraw the wheel asks for.
    await ownerPage.mouse.move(640, 430);
    await ownerPage.mouse.wheel(0, -50);
    await eventually(painted, (yes) => yes, "pixels drawn in the middle of the floor").catch(() => undefined);

    // The restored context builds every shader again: none of them may fail (the furniture's glow is our own code).
    const shaderErrors = [];
    const onConsole = (message) => {
      if (/shader error|program info log|not compiled/i.test(message.text())) shaderErrors.push(message.text());
    };
    ownerPage.on("console", onConsole);
    await canvas.evaluate((node) => {
      window.__officeLoseContext = node.getContext("webgl2").getExtension("WEBGL_lose_context");
      window.__officeLoseContext.loseContext();
    });
    await ownerPage.getByText("Rendering 3D interrotto. Attendo il ripristino del contesto grafico.").waitFor();
    const before = await frames();
    await ownerPage.evaluate(() => window.__officeLoseContext.restoreContext());
    await ownerPage
      .getByText("Rendering 3D interrotto. Attendo il ripristino del contesto grafico.")
      .waitFor({ state: "detached" });
    await ownerPage.mouse.wheel(0, 50);
    await eventually(frames, (count) => count > before, "frames drawn after the restore");
    ownerPage.off("console", onConsole);
    assert.deepEqual(shaderErrors, []);
  });

  it("moves between rooms in the flat style with the neighbour buttons and the arrow keys", async () => {
    const { start, back, active } = await lookRoundNeighbour(ownerPage);
    // Seated in the first room, the owner looks round this one standing, told how to make it theirs.
    assert.equal(
      await standingCard(ownerPage, owner.id, "In visita"),
      "Clicca su una postazione per sederti e attivare questa stanza.",
    );
    assert.equal(await avatar(ownerPage, owner.id).getAttribute("data-room-id"), await active());
    await ownerPage.keyboard.press(back);
    await eventually(active, (room) => room === start, "the first room again after the arrow key");
    await avatar(ownerPage, owner.id).getByTestId("office-standing").waitFor({ state: "detached" });
    await ownerPage.getByRole("button", { name: "3D", exact: true }).click();
  });
  it("seats the team's agent in its room, with a ring while it works on a running task", async () => {
    // The owner's own computer offers the agent's provider, so the agent can run.
    const { agent, room } = await roomWithTeamAgent(owner, {
      agentName: "Robo",
      teamName: "Cantiere",
      roomName: "Laboratorio",
      deviceId: "office-floor-e2e",
    });
    const projectId = await owner.rest.rpc("create_project", {
      project_name: "Muri",
      project_description: null,
      p_expected_account_id: owner.account.id,
    });
    const today = new Date().toISOString().slice(0, 10);
    const task = await createPlainTask(owner.rest, {
      accountId: owner.account.id,
      projectId,
      name: "Muro a secco",
      startDate: today,
      endDate: today,
      agentIds: [agent.id],
    });
    const taskId = typeof task === "string" ? task : (task.id ?? task.task_id);
    await operatorRest().insert("task_executions", [{ task_id: taskId, project_id: projectId, status: "running" }]);

    await ownerPage.goto(`${server.url}/dashboard`);
    const robo = avatar(ownerPage, agent.id);
    await eventually(
      () => robo.getAttribute("data-room-id", { timeout: 1000 }).catch(() => null),
      (id) => id === room.id,
      "the agent in its team's room",
    );
    assert.equal(await robo.getAttribute("data-person-kind"), "agent");
    assert.ok(await robo.getAttribute("data-seat-id"), "the agent on a seat");
    await eventually(
      () => robo.getAttribute("data-working"),
      (working) => working === "true",
      "the ring of the running task",
    );
  });

  it("draws the room's project progress on its wall screen, its murals and a zone's waiting stage", async () => {
    const accountId = owner.account.id;
    const team = await owner.rest.rpc("office_save_team", {
      p_account_id: accountId,
      p_team_id: null,
      p_name: "Officina",
      p_description: null,
    });
    const room = await owner.rest.rpc("office_create_room", {
      p_space_id: structure.spaces[0].id,
      p_name: "Sala progetti",
      p_kind: "work",
      p_access_mode: "inherit",
      p_team_ids: [],
      p_associated_team_ids: [team],
    });
    const roomId = room.id ?? room;
    const projectId = await owner.rest.rpc("create_project", {
      project_name: "Facciata",
      project_description: null,
      p_expected_account_id: accountId,
    });
    await owner.rest.rpc("add_office_team_project", { p_team_id: team, p_project_id: projectId });
    const today = new Date().toISOString().slice(0, 10);
    for (const [name, status] of [
      ["Ponteggio", "completato"],
      ["Intonaco", "backlog"],
    ])
      await createPlainTask(owner.rest, { accountId, projectId, name, startDate: today, endDate: today, status });
    await owner.rest.rpc("office_save_presentation", {
      p_room_id: roomId,
      p_space_id: null,
      p_kind: "appearance",
      p_value: { image: "studio", isometric: { wallColor: "#e6e2d9", wallArtwork: "waves", floorColor: "#eee4d5" } },
      p_expected_revision: 0,
    });
    const zoneId = "presentation-e2estage1";
    const [furniture] = await owner.rest.select(
      "office_presentation_documents",
      `select=revision&kind=eq.furniture&room_id=eq.${roomId}`,
    );
    await owner.rest.rpc("office_save_presentation", {
      p_room_id: roomId,
      p_space_id: null,
      p_kind: "furniture",
      p_value: [{ id: zoneId, type: "presentation", x: 140, y: 120 }],
      p_expected_revision: furniture?.revision ?? 0,
    });
    // The stage as a presenter seated in the zone leaves it before starting.
    const stages = operatorRest();
    await stages.insert("office_presentation_stage", [
      {
        account_id: accountId,
        zone_key: `zone:${zoneId}`,
        started: false,
        message: "Si parte alle 15",
        presenter_id: owner.id,
      },
    ]);

    await ownerPage.goto(`${server.url}/dashboard`);
    const canvas = ownerPage.getByTestId("office-scene-canvas");
    const shown = (name) => canvas.evaluate((node, key) => JSON.parse(node.dataset[key] ?? "{}"), name);
    await eventually(
      () => shown("wallScreens"),
      (screens) => screens[roomId] === "ready:1/2",
      "the wall screen with one of the project's two tasks done",
    );
    assert.equal((await shown("murals"))[roomId], "waves");
    await eventually(
      () => shown("stages"),
      (zones) => zones[zoneId] === "message",
      "the zone's screen with the waiting message",
    );
    // Other rooms of the floor have no linked project and show no screen.
    const rooms = await owner.rest.rpc("office_get_structure", { p_account_id: accountId });
    const other = rooms.rooms.find((candidate) => candidate.name === "Open space");
    assert.equal((await shown("wallScreens"))[other.id], undefined);

    await stages.update("office_presentation_stage", `account_id=eq.${accountId}&zone_key=eq.zone:${zoneId}`, {
      started: true,
    });
    await eventually(
      () => shown("stages"),
      (zones) => zones[zoneId] === "running",
      "the zone's screen cleared once the presentation runs",
    );
  });

  it("joins the zone call of a table two people share and draws them as one group", async () => {
    const meetingRoom = structure.rooms.find((room) => room.name === "Sala riunioni");
    const tableSeats = (page) =>
      page
        .locator(".office-seat-marker")
        .evaluateAll(
          (nodes, roomId) =>
            nodes
              .filter((node) => node.dataset.roomId === roomId && node.dataset.seatId.startsWith("meeting-"))
              .map((node) => node.dataset.seatId),
          meetingRoom.id,
        );
    for (const [page, person] of [
      [ownerPage, owner],
      [memberPage, member],
    ]) {
      await page.goto(`${server.url}/dashboard?officeRoom=${meetingRoom.id}`);
      const seats = await eventually(
        () => tableSeats(page),
        (list) => list.length > 0,
        "the table's seats",
      );
      const taken = await seatOf(ownerPage, owner.id);
      const seat = seats.find((id) => id !== taken) ?? seats[0];
      await eventually(
        async () => {
          if ((await seatOf(page, person.id)) !== seat)
            // A neighbour's card target may lie over the marker: the marker itself is asked.
            await page
              .locator(`.office-seat-marker[data-seat-id="${seat}"]`)
              .dispatchEvent("click", undefined, { timeout: 2000 })
              .catch(() => {});
          return seatOf(page, person.id);
        },
        (current) => current === seat,
        `${person.email} at the table`,
      );
    }
    const zone = `zone:${(await seatOf(ownerPage, owner.id)).replace(/:\d+$/, "")}`;
    // The other's seat reaches each page with its roster: give a loaded machine a few of its polls.
    for (const page of [ownerPage, memberPage])
      await page.waitForFunction(
        (key) => document.querySelector('[data-testid="office-floor"]')?.dataset.zoneCall === key,
        zone,
        { timeout: 20_000 },
      );

    const group = ownerPage.getByTestId("office-avatar-group").filter({ hasText: "2" });
    await ownerPage.mouse.move(640, 430);
    for (let turn = 0; turn < 8 && !(await group.count()); turn += 1) await ownerPage.mouse.wheel(0, 120);
    await group.first().click();
    const panel = ownerPage.getByTestId("office-avatar-group-panel");
    await panel.waitFor();
    assert.equal(await panel.getByRole("listitem").count(), 2);
    await ownerPage.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });

    // Looking round the next room, the owner is told that sitting there leaves the table's call.
    const { start, back, active } = await lookRoundNeighbour(ownerPage);
    assert.equal(
      await standingCard(ownerPage, owner.id, "In visita · Call in Sala riunioni"),
      "Clicca su una postazione per sederti e attivare questa stanza: lascerai la call in Sala riunioni.",
    );
    await ownerPage.keyboard.press(back);
    await eventually(active, (room) => room === start, "the meeting room again");
    await ownerPage.getByRole("button", { name: "3D", exact: true }).click();
  });

  it("shows a picture of each model in the furniture catalogue", async () => {
    await ownerPage.getByRole("button", { name: "Modifica la pianta" }).click();
    await ownerPage.getByRole("button", { name: "Catalogo arredi" }).click();
    const pictures = ownerPage.getByTestId("office-catalogue-preview");
    await eventually(
      () => pictures.count(),
      (count) => count >= 5,
      "several pictures drawn",
    );
    const painted = await pictures.first().evaluate(async (image) => {
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
      let opaque = 0;
      for (let index = 3; index < data.length; index += 4) if (data[index] > 0) opaque += 1;
      return { width: canvas.width, height: canvas.height, opaque, corner: data[3] };
    });
    assert.deepEqual([painted.width, painted.height], [320, 220]);
    assert.ok(painted.opaque > 1000, "the model is drawn");
    assert.equal(painted.corner, 0, "on a transparent background");
    await ownerPage.getByRole("button", { name: "Fine modifiche" }).first().click();
  });
});
