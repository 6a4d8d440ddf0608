import { mergeClassNames } from "./mergeClassNames";

/** The first letters of the first two words, upper case; the fallback for no name. */
export function initialsOfName(name: string, fallback = "?"): string {
  const letters = name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? "");
  return letters.join("").toUpperCase() || fallback;
}

/** A round badge with a person's initials, the stand-in wherever a photo is not shown. */
export function InitialsAvatar({ name, className }: { name: string; className?: string }) {
  return (
    <span
      aria-hidden
      className={mergeClassNames(
        "inline-flex size-7 shrink-0 items-center justify-center rounded-full bg-primary/15 text-xs font-semibold text-primary",
        className,
      )}
    >
      {initialsOfName(name)}
    </span>
  );
}
