// "analyze-project-document": the text and pictures of a PDF or Word
// document for a project's analysis, from documents written here byte by byte.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { crc32, deflateRawSync, deflateSync } from 'node:zlib';
import { client, signedInClient } from './helpers.js';

const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

// A one-page PDF showing the lines and, when given, a grey image of that size.
function pdfOf(lines, image) {
  const drawn = image ? `\nq 100 0 0 100 72 500 cm /Im1 Do Q` : '';
  const content = `BT /F1 12 Tf 72 720 Td 14 TL\n${lines.map((line) => `(${line}) Tj T*`).join('\n')}\nET${drawn}`;
  const samples = image ? 'x'.repeat(image.width * image.height) : '';
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>',
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
    `<< /Type /XObject /Subtype /Image /Width ${image?.width ?? 1} /Height ${image?.height ?? 1} /ColorSpace /DeviceGray /BitsPerComponent 8 /Length ${samples.length} >>\nstream\n${samples}\nendstream`,
  ];
  let pdf = '%PDF-1.4\n';
  const offsets = objects.map((object, index) => {
    const at = pdf.length;
    pdf += `${index + 1} 0 obj\n${object}\nendobj\n`;
    return at;
  });
  const xref = pdf.length;
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) pdf += `${String(offset).padStart(10, '0')} 00000 n \n`;
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(pdf, 'latin1');
}

// A ZIP archive of deflated entries, as Word packs a .docx.
function zipOf(files) {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, content] of Object.entries(files)) {
    const data = Buffer.isBuffer(content) ? content : Buffer.from(content, 'utf8');
    const packed = deflateRawSync(data);
    const nameBytes = Buffer.from(name, 'utf8');
    const fields = Buffer.alloc(26);
    fields.writeUInt16LE(20, 0);
    fields.writeUInt16LE(0, 2);
    fields.writeUInt16LE(8, 4);
    fields.writeUInt32LE(0, 6);
    fields.writeUInt32LE(crc32(data), 10);
    fields.writeUInt32LE(packed.length, 14);
    fields.writeUInt32LE(data.length, 18);
    fields.writeUInt16LE(nameBytes.length, 22);
    fields.writeUInt16LE(0, 24);
    const local = Buffer.concat([Buffer.from([0x50, 0x4b, 0x03, 0x04]), fields, nameBytes, packed]);
    const tail = Buffer.alloc(14); // comment length, disk, attributes, then the local header's offset
    tail.writeUInt32LE(offset, 10);
    central.push(Buffer.concat([Buffer.from([0x50, 0x4b, 0x01, 0x02, 20, 0]), fields, tail, nameBytes]));
    locals.push(local);
    offset += local.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(central.length, 8);
  end.writeUInt16LE(central.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

function pngChunk(type, data) {
  const typed = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

// A grey PNG of the size.
function pngOf(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // 8 bits of grey
  const rows = Buffer.concat(Array.from({ length: height }, () => Buffer.from([0, ...new Array(width).fill(0x80)])));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', deflateSync(rows)),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

// A Word document of the paragraphs; a paragraph { picture } shows that PNG.
const docxOf = (paragraphs) =>
  zipOf({
    '[Content_Types].xml': '<Types/>',
    'word/document.xml':
      '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>' +
      paragraphs
        .map((paragraph) =>
          typeof paragraph === 'string'
            ? `<w:p><w:r><w:t xml:space="preserve">${paragraph}</w:t></w:r></w:p>`
            : '<w:p><w:r><w:drawing><wp:inline><wp:docPr id="1" name="Figura" descr="Schema"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rId7"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>',
        )
        .join('') +
      '</w:body></w:document>',
    'word/_rels/document.xml.rels':
      '<Relationships><Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/></Relationships>',
    ...Object.fromEntries(
      paragraphs.filter((paragraph) => typeof paragraph !== 'string').map(({ picture }) => ['word/media/image1.png', picture]),
    ),
  });

const convert = (caller, bytes, filename, mime_type) =>
  caller.functions.invoke('analyze-project-document', {
    body: { content_base64: Buffer.from(bytes).toString('base64'), filename, mime_type },
  });

const failureOf = async ({ error }) => error && `${error.context.status} ${await error.context.text()}`;

test('answers the text of a PDF and of a Word document', async () => {
  const { supabase } = await signedInClient('doc-reader');
  const pdf = await convert(supabase, pdfOf(['Capitolato del portale', 'Accesso con SPID']), 'capitolato.pdf', 'application/pdf');
  assert.equal(await failureOf(pdf), null);
  assert.match(pdf.data.text, /Capitolato del portale\s+Accesso con SPID/);
  assert.deepEqual(pdf.data.images, []);

  const word = await convert(supabase, docxOf(['Obiettivi &amp; vincoli', 'Entro marzo']), 'brief.docx', DOCX);
  assert.equal(await failureOf(word), null);
  assert.deepEqual(word.data, { text: 'Obiettivi & vincoli\nEntro marzo\n', images: [], images_truncated: false });
});

test('answers the pictures of a Word document and of a PDF, each cited where it stands', async () => {
  const { supabase } = await signedInClient('doc-pictures');
  const picture = pngOf(3, 2);
  const word = await convert(supabase, docxOf(['Prima', { picture }, 'Dopo']), 'brief.docx', DOCX);
  assert.equal(await failureOf(word), null);
  assert.deepEqual(word.data, {
    text: 'Prima\n![Schema](plinthwick-resource:image-1)\nDopo\n',
    images: [{ data: picture.toString('base64'), mimeType: 'image/png', page: null, width: 3, height: 2, ref: 'image-1' }],
    images_truncated: false,
  });

  const pdf = await convert(supabase, pdfOf(['Pianta del piano terra'], { width: 4, height: 5 }), 'pianta.pdf', 'application/pdf');
  assert.equal(await failureOf(pdf), null);
  assert.match(pdf.data.text, /Pianta del piano terra\s+!\[image-1\]\(plinthwick-resource:image-1\)\n$/);
  assert.equal(pdf.data.images.length, 1);
  const [image] = pdf.data.images;
  assert.deepEqual({ ...image, data: undefined }, { data: undefined, mimeType: 'image/png', page: 1, width: 4, height: 5, ref: 'image-1' });
  assert.deepEqual([...Buffer.from(image.data, 'base64').subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
});

test('refuses damaged, unsupported and oversized documents with a code beside the text', async () => {
  const { supabase } = await signedInClient('doc-refusals');
  const cases = [
    ['a damaged Word file', Buffer.from('PK nothing more'), 'rotto.docx', DOCX, 422, 'damaged_document'],
    ['a PDF without its body', Buffer.from('%PDF-1.7\n'), 'vuoto.pdf', 'application/pdf', 422, 'damaged_document'],
    ['an old Word file that is none', Buffer.from('\xd0\xcf\x11\xe0', 'latin1'), 'vecchio.doc', 'application/msword', 422, 'damaged_document'],
    ['a rich text file', Buffer.from('{\\rtf1 testo}'), 'nota.rtf', 'application/rtf', 400, 'unsupported_format'],
    ['a document over 5 MB', Buffer.alloc(5 * 1024 * 1024 + 1, 0x25), 'grande.pdf', 'application/pdf', 413, 'document_too_large'],
  ];
  for (const [what, bytes, filename, type, status, code] of cases) {
    const { error } = await convert(supabase, bytes, filename, type);
    assert.equal(error?.context.status, status, what);
    const body = await error.context.json();
    assert.equal(body.code, code, what);
    assert.equal(typeof body.error, 'string', what);
  }
  const { error } = await convert(client(), pdfOf(['x']), 'x.pdf', 'application/pdf');
  assert.equal(error.context.status, 401);
});
