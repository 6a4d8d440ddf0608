-- Account settings: skills that point at a skill installed on a member's
-- computer, and the backup file checked against the real import rules before
-- anything is written.

-- A local reference names a skill by its identifier only; its instructions
-- live on the computer, so the row holds an empty body.
alter table public.skills drop constraint skills_origin_check;
alter table public.skills add constraint skills_origin_check check (origin in ('account', 'user', 'local'));
alter table public.skills drop constraint skills_check;
alter table public.skills add constraint skills_check check (
  (origin in ('account', 'local') and account_id is not null)
  or (origin = 'user' and account_id is null and user_id is not null and project_id is null));

-- Runs each project of a backup through the import and takes it back again,
-- so the preview lists every refusal the import would meet (project by
-- project) and the account is left as it was. p_projects as in
-- import_account_backup; the answer: [{project_index (0-based), code, message}].
create function public.check_account_backup(p_projects jsonb, p_expected_account_id uuid)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_project_creator(p_expected_account_id);
  entry jsonb;
  place bigint;
  problems jsonb := '[]';
  failed_code text;
  failed_text text;
begin
  if jsonb_typeof(p_projects) is distinct from 'array' or jsonb_array_length(p_projects) = 0 then
    raise exception 'Nessun progetto da importare' using errcode = 'PR016';
  end if;
  if jsonb_array_length(p_projects) > 100 then
    raise exception 'Il file contiene troppi progetti (massimo 100)' using errcode = 'PR017';
  end if;
  for entry, place in select e, ord from jsonb_array_elements(p_projects) with ordinality as t(e, ord) loop
    begin
      if jsonb_typeof(entry) <> 'object' or jsonb_typeof(entry -> 'name') is distinct from 'string' then
        raise exception 'Uno o più progetti hanno un formato non valido' using errcode = 'PR018';
      end if;
      perform private.create_project_from_rows(p_expected_account_id, caller, entry ->> 'name', entry -> 'rows', true);
      -- Leaving the block by an error undoes what it wrote.
      raise exception 'checked' using errcode = 'PRCHK';
    exception when others then
      get stacked diagnostics failed_code = returned_sqlstate, failed_text = message_text;
      if failed_code <> 'PRCHK' then
        problems := problems || jsonb_build_array(jsonb_build_object('project_index', place - 1,
          'code', failed_code, 'message', failed_text));
      end if;
    end;
  end loop;
  return problems;
end
$$;

revoke execute on function public.check_account_backup(jsonb, uuid) from public, anon;
grant execute on function public.check_account_backup(jsonb, uuid) to authenticated;
