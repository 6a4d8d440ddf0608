-- Rights on the served schema that row policies cannot stand in for.
--
-- TRUNCATE ignores row-level security, so a caller holding it empties a
-- table of every account; REFERENCES and TRIGGER are never needed through
-- the REST interface. The anonymous role reads and calls nothing of public:
-- the sign-in pages talk to auth only.
do $$
declare
  relation regclass;
begin
  for relation in
    select c.oid from pg_class c
    where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p', 'v', 'm')
  loop
    execute format('revoke truncate, references, trigger on %s from anon, authenticated', relation);
    execute format('revoke all on %s from anon', relation);
  end loop;
end
$$;

-- Tables made later never grant those three. (What a new table grants
-- beyond them is its migration's to revoke, as every one does.)
alter default privileges in schema public revoke truncate, references, trigger on tables from anon, authenticated;

-- Table invitations are read by their sender and recipient and written by
-- their procedures only.
revoke all on public.office_table_invitations from anon, authenticated;
grant select on public.office_table_invitations to authenticated;

-- Two procedures kept the default right of everyone to call them.
revoke execute on function public.import_account_backup(jsonb, uuid) from public, anon;
revoke execute on function public.save_task_approval_ai_review(uuid, integer, uuid, text, text, jsonb, jsonb)
  from public, anon;
