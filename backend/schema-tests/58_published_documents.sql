-- Published project documents: a draft moves by its own revision from the
-- newest published one; publication needs the stored file of its hash,
-- refuses a stale revision, keeps every earlier revision unchanged and
-- leaves no way to replace or delete a file a revision or a draft refers
-- to. Another account sees none of it.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');
select tests.act_as('alice');
create temporary table ids as select create_project('Casa', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select tests.act_as_operator();

create temporary table docs as select '6ec0bd7f-11c0-43da-975e-2a8ad9ebae0b'::uuid as id,
  repeat('a', 64) as first_hash, repeat('b', 64) as second_hash, repeat('c', 64) as candidate_hash;
grant select on docs to authenticated;
create function pg_temp.object(p_hash text) returns text language sql stable as $$
  select concat_ws('/', tests.account('Alfa'), (select project from ids), 'plan', (select id from docs), p_hash || '.md') $$;
create function pg_temp.publish(p_hash text, p_expected integer) returns text language sql stable as $$
  select format('select publish_project_document(%L, ''plan'', %L, %L, ''{}'', null, %s, null, ''nota'')',
    (select project from ids), jsonb_build_object('id', (select id from docs), 'objective', 'Uno'), p_hash, p_expected) $$;
create function pg_temp.checkpoint(p_base integer, p_expected text) returns text language sql stable as $$
  select format('select checkpoint_project_document(null, %L, ''plan'', %L, %s, null, %L, %s)',
    (select project from ids), (select id from docs), p_base,
    jsonb_build_object('hash', repeat('d', 64), 'markdown', '---'), p_expected) $$;

select tests.refused('bob', $$select checkpoint_project_document(null, (select project from ids), 'memo', null, 0, null, '{"hash": "x"}', null)$$,
  'PJ029', 'Documento non consentito.', 'only analyses and plans are documents');
select tests.allowed('bob', pg_temp.checkpoint(0, 'null'), 'a first draft');
select tests.allowed('alice', pg_temp.checkpoint(0, '1'), 'a draft over the revision read');
select tests.refused('bob', pg_temp.checkpoint(0, '1'), 'PJ012',
  'Il documento è stato modificato da un altro membro. Ricarica il documento.', 'a draft over a revision since changed');
select is((select revision from project_document_drafts), 2, 'the draft moved twice');

select tests.refused('bob', pg_temp.publish((select first_hash from docs), 0), 'PJ028',
  'Il documento da pubblicare non è su Storage.', 'nothing is published before its file is stored');
insert into storage.objects (bucket_id, name, owner, version)
select 'project-documents', pg_temp.object(h), tests.uid('bob'), 'v1'
from docs, unnest(array[first_hash, second_hash, candidate_hash]) h;
select tests.allowed('bob', pg_temp.publish((select first_hash from docs), 0), 'the first revision');
select is((select (revision, object_path, document_id, content_hash, projection ->> 'objective')::text
           from project_document_revisions),
  (select (1, pg_temp.object(first_hash), id, first_hash, 'Uno')::text from docs),
  'it points at the file of its hash and keeps the projection');
select is((select count(*)::int from project_document_drafts), 0, 'the draft is done');
select tests.refused('alice', pg_temp.publish((select second_hash from docs), 0), 'PJ012',
  'Il documento è stato modificato da un altro membro. Ricarica il documento.', 'publishing over an unseen revision');
select tests.refused('alice', pg_temp.checkpoint(0, 'null'), 'PJ012',
  'Il documento è stato modificato da un altro membro. Ricarica il documento.', 'a draft from an older published revision');
select tests.allowed('alice', pg_temp.publish((select second_hash from docs), 1), 'the second revision');
select is((select string_agg(revision || ':' || content_hash, ',' order by revision) from project_document_revisions),
  (select '1:' || first_hash || ',2:' || second_hash from docs), 'the first revision stands beside the second');
select throws_ok($$update project_document_revisions set hash = repeat('e', 64) where revision = 1$$, 'PJ027',
  'Le revisioni pubblicate non si modificano.', 'not even the operator changes a revision');

select is(tests.read_as('bob', $$with gone as (delete from storage.objects where bucket_id = 'project-documents' returning name) select string_agg(name, ',') from gone$$),
  (select pg_temp.object(candidate_hash) from docs), 'only the file nobody refers to can be cleared away');
select is(tests.read_as('bob', $$with changed as (update storage.objects set version = 'v2' where bucket_id = 'project-documents' returning 1) select count(*)::text from changed$$),
  '0', 'a published file is never replaced');

select is(tests.read_as('carol', $$select count(*)::text from project_document_revisions$$), '0',
  'another account sees no revision');
select is(tests.read_as('carol', $$select count(*)::text from storage.objects where bucket_id = 'project-documents'$$), '0',
  '... and no file');
select tests.refused('carol', pg_temp.publish((select second_hash from docs), 2), 'PJ001', 'Progetto non trovato.',
  '... and cannot publish');

select * from finish();
rollback;
