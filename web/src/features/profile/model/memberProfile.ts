// The name and description a user edits on their profile.
import { z } from "zod";
import { translate } from "@/platform/i18n/translator";

export const DESCRIPTION_MAX = 500;

// Built each time a form is made, so the messages follow the current language.
export const memberProfileSchema = () =>
  z.object({
    fullName: z.string().trim().min(2, translate("validation.nameMin")),
    description: z.string().trim().max(DESCRIPTION_MAX, translate("users.memberDescriptionTooLong")),
  });

export type MemberProfileForm = { fullName: string; description: string };

/** The first problem of the form, or null. */
export function memberProfileProblem(form: MemberProfileForm): string | null {
  const checked = memberProfileSchema().safeParse(form);
  return checked.success ? null : (checked.error.issues[0]?.message ?? null);
}
