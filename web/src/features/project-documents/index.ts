// A project's documents (its analysis and its plan): the file format, the
// layout in the project's folder, hashes and the source manifest.
export * from "./model/documentFormat";
export * from "./model/documentHash";
export * from "./model/documentLayout";
export * from "./model/sourceManifest";
export * from "./api/documentStore";
