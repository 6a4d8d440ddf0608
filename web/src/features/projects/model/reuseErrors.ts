// The texts of the backend's project reuse refusals, by their codes.

export const PROJECT_REUSE_ERRORS: Readonly<Record<string, string>> = {
  "42501": "projectReuse.notAuthorized",
  PR001: "projectReuse.nameRequired",
  PR002: "projectReuse.nameTaken",
  PR003: "projectReuse.projectNotFound",
  PR004: "projectReuse.templateNotFound",
  PR005: "projectReuse.accountChanged",
  PR006: "projectReuse.invalidAssigneeEmail",
  PR007: "projectReuse.importLimit",
  PR008: "projectReuse.importRelationsLimit",
  PR009: "projectReuse.projectTaskLimit",
  PR010: "projectReuse.projectRelationsLimit",
  PR011: "projectReuse.templateTaskLimit",
  PR012: "projectReuse.templateDependenciesLimit",
  PR013: "projectReuse.invalidTemplate",
  PR014: "projectReuse.invalidImportRows",
  PR015: "projectReuse.duplicateExternalId",
  PR016: "projectReuse.invalidTaskValues",
  PR017: "projectReuse.invalidTaskReference",
  PR018: "projectReuse.invalidTaskGraph",
  PR019: "projectReuse.descriptionTooLong",
  PR020: "projectReuse.projectDependenciesLimit",
};

/** The text key of a reuse failure: its code's, else the general one. */
export function reuseErrorKey(failure: unknown): string {
  const code = typeof failure === "object" && failure !== null && "code" in failure ? String(failure.code ?? "") : "";
  return Object.hasOwn(PROJECT_REUSE_ERRORS, code) ? PROJECT_REUSE_ERRORS[code] : "projectReuse.failed";
}
