import { describe, expect, it } from "vitest";
import { validate } from "@/ui/form/schemaForm";
import { newPasswordSchema, signInSchema } from "./schemas";

describe("form validation", () => {
  it("refuses a 7-character password and a malformed e-mail", () => {
    expect(validate(signInSchema(), { email: "nobody", password: "1234567" }).errors).toEqual({
      email: "Inserisci un indirizzo email valido",
      password: "La password deve avere almeno 8 caratteri",
    });
  });

  it("accepts valid sign-in values, trimming the e-mail", () => {
    expect(validate(signInSchema(), { email: " a@b.it ", password: "12345678" }).values).toEqual({
      email: "a@b.it",
      password: "12345678",
    });
  });

  it("reports different new passwords on the confirmation field", () => {
    expect(validate(newPasswordSchema(), { password: "abcdefgh", confirmPassword: "abcdefgi" }).errors).toEqual({
      confirmPassword: "Le password non coincidono",
    });
  });
});
