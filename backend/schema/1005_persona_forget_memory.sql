-- The owner forgets one of the persona's memories: it leaves the snapshot,
-- the knowledge of later jobs and the memory graph (its node and its
-- "remembered_from" edge), which moves on to a new revision. Only the
-- memory's owner, still a member of its account, may forget it; anyone
-- else is told it does not exist.

create function public.office_brain_forget_memory(p_memory_id uuid) returns void
language plpgsql volatile security definer set search_path = ''
as $$
begin
  perform private.require_approved_user();
  delete from public.office_brain_memories m
  where m.id = p_memory_id and private.is_own_persona_row(m.account_id, m.user_id);
  if not found then
    raise exception using message = 'Ricordo non trovato.', errcode = 'AG036';
  end if;
end
$$;

select private.open_to_members('office_brain_forget_memory(uuid)');
