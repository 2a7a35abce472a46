// The sharp task with sharp: every JPEG given fitted into WIDTHxHEIGHT with Lanczos-3 and written
// as a q80 JPEG of the same base name into OUTPUT_FOLDER. TASKS files are in work at once, each
// with one libvips thread, so 1 is one core and the number of cores is every core. sharp comes
// from the folder bench/compare installed it into (NODE_PATH); nothing is turned upright and no
// tags are kept, as with sharp's defaults.
//
// Usage: node sharp_task.js TASKS WIDTHxHEIGHT OUTPUT_FOLDER SOURCE...
'use strict';
const path = require('path');
const sharp = require('sharp');

const [tasks, size, folder, ...sources] = process.argv.slice(2);
const [width, height] = size.split('x').map(Number);
sharp.concurrency(1);

async function convert(source) {
    const target = path.join(folder, path.basename(source, path.extname(source)) + '.jpg');
    await sharp(source)
        .resize(width, height, { fit: 'inside', kernel: 'lanczos3' })
        .jpeg({ quality: 80 })
        .toFile(target);
}

async function main() {
    let next = 0;
    const worker = async () => {
        while (next < sources.length) await convert(sources[next++]);
    };
    await Promise.all(Array.from({ length: Number(tasks) }, worker));
}

main().catch((error) => {
    console.error(error.message);
    process.exit(1);
});
