// The layers of the web UI and who may import whom (web/README.md draws it):
//   app       src/app/ and the workspace layout: may import every layer below
//   features  every folder under src/features/ not named below: entities, ui, platform,
//             and other features as long as no two of them need each other
//   entities  the shared records and their backend calls: entities, ui, platform
//   ui        kit and layout pieces: ui, platform
//   platform  shell bridge, backend client, store and translator: platform only
// A feature folder is in the features layer unless it is listed here.
const ENTITIES = [
  "agents",
  "auth",
  "avatars",
  "environment",
  "presence",
  "project-documents",
  "project-plan",
  "project-settings",
  "projects-store",
  "prototypes",
  "runners",
  "tasks",
  "theme",
  "toasts",
];
const APP_FEATURES = ["workspace"];

const oneOf = (names) => `(${names.join("|")})`;
const ENTITY = `^src/features/${oneOf(ENTITIES)}/`;
const APP = `^src/(app/|features/${oneOf(APP_FEATURES)}/)`;
const FEATURE = "^src/features/[^/]+/";

/** @type {import('dependency-cruiser').IConfiguration} */
export default {
  forbidden: [
    {
      name: "platform-imports-above",
      comment: "platform/ is the bottom layer: it imports only itself.",
      severity: "error",
      from: { path: "^src/platform/" },
      to: { path: "^src/", pathNot: "^src/platform/" },
    },
    {
      name: "ui-imports-above",
      comment: "ui/ imports only itself and platform/.",
      severity: "error",
      from: { path: "^src/ui/" },
      to: { path: "^src/", pathNot: "^src/(ui|platform)/" },
    },
    {
      name: "entity-imports-above",
      comment: "An entity imports only other entities, ui/ and platform/; a feature it needs takes a slot instead.",
      severity: "error",
      from: { path: ENTITY },
      to: { path: "^src/", pathNot: `${ENTITY}|^src/(ui|platform)/` },
    },
    {
      name: "feature-imports-app",
      comment: "Features never import app/ or the workspace layout: the layout fills their slots instead.",
      severity: "error",
      from: { path: FEATURE, pathNot: APP },
      to: { path: APP },
    },
    {
      name: "feature-through-index",
      comment: "Another feature is imported only through its index.ts.",
      severity: "error",
      from: { path: "^src/(app|features/([^/]+))/" },
      to: { path: "^src/features/[^/]+/.+", pathNot: ["^src/features/$2/", "^src/features/[^/]+/index\\.tsx?$"] },
    },
    {
      name: "feature-cycle",
      comment: "Two features that need each other: move the shared part down into an entity, or give one a slot.",
      severity: "error",
      scope: "folder",
      from: { path: "^src/features/[^/]+$" },
      to: { path: "^src/features/[^/]+$", circular: true },
    },
  ],
  options: {
    // Tests and their support may reach across layers to set up what they test.
    exclude: { path: ["\\.test\\.tsx?$", "^src/test/"] },
    doNotFollow: { path: "node_modules" },
    tsConfig: { fileName: "tsconfig.app.json" },
    tsPreCompilationDeps: true,
    enhancedResolveOptions: { extensions: [".ts", ".tsx", ".js", ".mjs"] },
    reporterOptions: { text: { highlightFocused: false } },
  },
};
