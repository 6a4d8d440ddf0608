import { describe, expect, it } from "vitest";
import {
  isSameRoom,
  matchingProjects,
  parseTaskNumberQuery,
  searchOptions,
  withPresence,
  type DirectoryRow,
} from "./searchOptions";

describe("parseTaskNumberQuery", () => {
  it.each([
    ["#11", 11],
    ["  #7 ", 7],
    ["#2147483647", 2147483647],
    ["#0", null],
    ["#2147483648", null],
    ["#1.5", null],
    ["#", null],
    ["11", null],
    ["#12a", null],
  ])("%j reads as %j", (text, expected) => {
    expect(parseTaskNumberQuery(text)).toBe(expected);
  });
});

describe("matchingProjects", () => {
  const projects = [
    { id: "a", name: "Cantiere Nord", description: "Ristrutturazione uffici", icon: null },
    { id: "b", name: "Città futura", description: null, icon: null },
    { id: "c", name: "Uffici sud", description: "Cantiere chiuso", icon: null },
  ];
  it.each([
    ["cantiere uffici", [], ["a", "c"]],
    ["citta", [], ["b"]],
    ["", ["c", "b"], ["c", "b", "a"]],
    ["nord sud", [], []],
  ])("%j with recent %j finds %j", (query, recent, expected) => {
    expect(matchingProjects(projects, query, recent).map((project) => project.id)).toEqual(expected);
  });
});

const person = (id: string, full_name: string | null, email: string, room_id: string | null = null): DirectoryRow => ({
  id,
  email,
  full_name,
  avatar: null,
  online: false,
  status: "offline",
  room_id,
});

describe("searchOptions", () => {
  it("lists tasks, projects, then people without the user, named by full name or e-mail", () => {
    const options = searchOptions({
      tasks: [{ id: "t1", name: "Posa", project_id: "p1", task_number: 11 }],
      projects: [{ id: "p1", name: "Cantiere", description: null, icon: null }],
      people: [
        person("me", "Io", "me@x.test"),
        person("u2", "  ", "bruno@x.test"),
        person("u3", " Carla ", "c@x.test"),
      ],
      projectNames: new Map([["p1", "Cantiere"]]),
      userId: "me",
    });
    expect(options.map((option) => [option.kind, option.id, option.name, option.description])).toEqual([
      ["task", "task-t1", "Posa", "Cantiere"],
      ["project", "p1", "Cantiere", ""],
      ["person", "person-u2", "bruno@x.test", "bruno@x.test"],
      ["person", "person-u3", "Carla", "c@x.test"],
    ]);
  });
});

describe("presence of directory people", () => {
  const present = new Map([
    ["u1", { status: "dnd" as const, roomId: "r1" }],
    ["u2", { status: "online" as const, roomId: "r9" }],
  ]);
  it("marks a person online with the status and room they announce; the backend's room stands", () => {
    expect(withPresence(person("u1", "Ada", "a@x.test"), present)).toMatchObject({
      online: true,
      status: "dnd",
      room_id: "r1",
    });
    expect(withPresence(person("u2", "Bo", "b@x.test", "r2"), present).room_id).toBe("r2");
    expect(withPresence(person("u3", "Cy", "c@x.test"), present)).toMatchObject({ online: false, status: "offline" });
  });

  it.each([
    ["r1", "r1", true],
    ["r1", "r2", false],
    ["r1", null, false],
    [null, null, false],
  ])("a person in room %j, the user in %j: same room %s", (personRoom, userRoom, same) => {
    expect(isSameRoom(person("u1", "Ada", "a@x.test", personRoom), userRoom)).toBe(same);
  });
});
